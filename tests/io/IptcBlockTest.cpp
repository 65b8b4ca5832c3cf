#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "io/IptcInfo.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(IptcBlockTest, PlainFormStartsWithTheRecordVersion) {
  TPxIPTCInfoList list;
  list.Add(2, 0, {0, 4});  // the record version is written by the header only
  list.Add(2, 5, {'t', 'i', 't', 'l', 'e'});
  list.Add(2, 25, {});  // no data: left out
  EXPECT_EQ(list.BuildIptcBlock(false),
            (Bytes{0x1C, 2, 0, 0, 2, 0, 2, 0x1C, 2, 5, 0, 5, 't', 'i', 't', 'l', 'e', 0}));
}

TEST(IptcBlockTest, PhotoshopFormCountsTheDatasets) {
  TPxIPTCInfoList list;
  list.Add(2, 120, {'a', 'b'});
  const Bytes block = list.BuildIptcBlock(true);
  const Bytes header = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0',
                        0,   '8', 'B', 'I', 'M', 4,   4,   0,   0,   0,   0,   0,   7};
  EXPECT_EQ(block, [&] {
    Bytes b = header;
    b.insert(b.end(), {0x1C, 2, 120, 0, 2, 'a', 'b', 0});
    return b;
  }());
}

TEST(IptcBlockTest, LongDataUsesTheExtendedLength) {
  TPxIPTCInfoList list;
  list.Add(2, 202, Bytes(40000, 7));
  const Bytes block = list.BuildIptcBlock(false);
  ASSERT_EQ(block.size(), 7u + 9 + 40000);
  EXPECT_EQ(Bytes(block.begin() + 7, block.begin() + 16),
            (Bytes{0x1C, 2, 202, 0x80, 0x04, 0, 0, 0x9C, 0x40}));
}

TEST(IptcBlockTest, EmptyListGivesNoBlock) {
  EXPECT_TRUE(TPxIPTCInfoList().BuildIptcBlock(false).empty());
  EXPECT_TRUE(TPxIPTCInfoList().BuildIptcBlock(true).empty());
}

}  // namespace
