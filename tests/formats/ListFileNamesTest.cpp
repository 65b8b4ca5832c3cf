/*
 * Checks how output names are made for a list of images, and which names count as one multi-page
 * file. With several images, each name gets a 1-based number and an underscore before the file
 * part only, so a dot in a directory name is left alone. Zero images give no names.
 */
#include "formats/FormatList.h"
#include "formats/ListFileNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

TEST(ListFileNamesTest, OneImageKeepsThePathSeveralAreNumberedInOrder) {
  EXPECT_EQ(NumberedOutputNames("/data/img.png", 1), Names{"/data/img.png"});
  EXPECT_EQ(NumberedOutputNames("/data/img.png", 2), (Names{"/data/1_img.png", "/data/2_img.png"}));
  EXPECT_EQ(NumberedOutputNames("img.png", 3), (Names{"1_img.png", "2_img.png", "3_img.png"}));
  EXPECT_EQ(NumberedOutputNames("a/b.c/img", 2), (Names{"a/b.c/1_img", "a/b.c/2_img"}));
  EXPECT_TRUE(NumberedOutputNames("img.png", 0).empty());
}

TEST(ListFileNamesTest, OnlyALowerCaseTifExtensionMeansOneMultiPageFile) {
  const struct {
    const char* path;
    bool multiPage;
  } cases[] = {
      {"out.tif", true},   {"dir.x/out.tif", true}, {"out.TIF", false}, {"out.tiff", false},
      {"out.tif2", false}, {"tif", false},          {"out.png", false},
  };
  // Only a name ending in exactly ".tif" maps to the TIFF declaration; upper case, ".tiff", a
  // longer extension and a bare "tif" do not.
  for (const auto& c : cases) EXPECT_EQ(MultiPageFormatOfName(c.path) == DeclarationFor(ftTIFF), c.multiPage) << c.path;
}

}  // namespace
