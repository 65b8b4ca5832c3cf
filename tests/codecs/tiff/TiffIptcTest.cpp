#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bitmap/Bitmap.h"
#include "codecs/tiff/TiffReader.h"
#include "codecs/tiff/TiffWriter.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The IPTC tag of a page holds the plain block; datasets over 32767 bytes
// use the extended length and must come back whole.
TEST(TiffIptcTest, PlainBlockWithExtendedLengthsReadsBack) {
  TPxBitmap bitmap(4, 3, px24RGB);
  bitmap.Fill(0);
  TPxIOParams written;
  written.IPTC.Add(2, 5, {'n', 'a', 'm', 'e'});
  written.IPTC.Add(2, 202, Bytes(40000, 9));
  written.IPTC.Add(2, 25, {'k'});
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxMemoryStream stream;
  WriteTiffStream(stream, false, &bitmap, progress, written);
  ASSERT_FALSE(aborting);

  stream.Seek(0);
  TPxBitmap page;
  TPxIOParams read;
  int pages = 0;
  ReadTiffStream(&page, stream, pages, {.ignoreAlpha = true}, nullptr, progress, &read);
  ASSERT_FALSE(aborting);
  ASSERT_EQ(read.IPTC.Count(), 4u);  // the record version comes first
  EXPECT_EQ(read.IPTC[0], (TPxIPTCInfo{2, 0, {0, 2}}));
  EXPECT_EQ(std::vector<TPxIPTCInfo>(read.IPTC.Entries().begin() + 1, read.IPTC.Entries().end()),
            written.IPTC.Entries());
  EXPECT_FALSE(read.IPTC.Changed());
}

}  // namespace
