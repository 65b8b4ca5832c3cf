/*
 * Checks building and parsing IPTC blocks in two forms. The plain form is a run of datasets, each
 * starting with 0x1C, the record, the dataset number and a length. The Photoshop form wraps the
 * same datasets in a "Photoshop 3.0" header and an 8BIM resource. The parameterized parse cases
 * check how ParseIptcBlock skips stray bytes and other resources, stops at truncated data, and
 * resets the list's entries and changed mark. A final round trip builds both forms and parses them
 * back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/IptcInfo.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(IptcBlockTest, PlainFormStartsWithTheRecordVersion) {
  TPxIPTCInfoList list;
  list.Add(2, 0, {0, 4});  // the record version is written by the header only
  list.Add(2, 5, {'t', 'i', 't', 'l', 'e'});
  list.Add(2, 25, {});  // no data: left out
  list.Add(0x1C, 2, {1});  // a record numbered like the marker: left out
  // First comes the record version dataset (0x1C, 2, 0, length 0 2, value 0 2), then the title
  // dataset. Together they make 17 bytes, and a trailing zero brings the block to 18.
  EXPECT_EQ(list.BuildIptcBlock(false),
            (Bytes{0x1C, 2, 0, 0, 2, 0, 2, 0x1C, 2, 5, 0, 5, 't', 'i', 't', 'l', 'e', 0}));
}

TEST(IptcBlockTest, PhotoshopFormCountsTheDatasets) {
  TPxIPTCInfoList list;
  list.Add(2, 120, {'a', 'b'});
  const Bytes block = list.BuildIptcBlock(true);
  // The resource header carries id bytes 4 4 and a four-byte length of 7, the dataset's size
  // without the trailing zero. No record version dataset is written in this form.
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
  // The 7 bytes of record version come first. Then 3 bytes of dataset header, the length-of-length
  // bytes 0x80 0x04, and 4 length bytes holding 40000 (0x9C40). 40016 is even, so no trailing zero
  // follows.
  ASSERT_EQ(block.size(), 7u + 9 + 40000);
  EXPECT_EQ(Bytes(block.begin() + 7, block.begin() + 16),
            (Bytes{0x1C, 2, 202, 0x80, 0x04, 0, 0, 0x9C, 0x40}));
}

TEST(IptcBlockTest, EmptyListGivesNoBlock) {
  EXPECT_TRUE(TPxIPTCInfoList().BuildIptcBlock(false).empty());
  EXPECT_TRUE(TPxIPTCInfoList().BuildIptcBlock(true).empty());
}

struct ParseCase {
  const char* name;
  Bytes block;
  std::vector<TPxIPTCInfo> entries;
};

class IptcParse : public testing::TestWithParam<ParseCase> {};

TEST_P(IptcParse, FindsTheDatasets) {
  TPxIPTCInfoList list;
  list.Add(9, 9, {1});
  const Bytes& block = GetParam().block;
  // The return tells whether any dataset was found. The list's earlier entry is replaced in every
  // case. A non-empty block clears the changed mark, while an empty one leaves it set.
  EXPECT_EQ(list.ParseIptcBlock(block.data(), block.size()), !GetParam().entries.empty());
  EXPECT_EQ(list.Entries(), GetParam().entries);
  EXPECT_EQ(list.Changed(), block.empty());
}

const Bytes kPhotoshop = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, IptcParse,
    testing::Values(
        ParseCase{"Plain", {0x1C, 2, 0, 0, 2, 0, 2, 0x1C, 2, 5, 0, 2, 'a', 'b', 0},
                  {{2, 0, {0, 2}}, {2, 5, {'a', 'b'}}}},
        ParseCase{"Empty", {}, {}},
        ParseCase{"LeadingBytesAndRunOfMarkers", {7, 7, 0x1C, 0x1C, 0x1C, 2, 5, 0, 1, 'z'},
                  {{2, 5, {'z'}}}},
        ParseCase{"ExtendedLength", {0x1C, 2, 202, 0x80, 0x04, 0, 0, 0, 2, 'h', 'i'},
                  {{2, 202, {'h', 'i'}}}},
        ParseCase{"DataPastTheEndStops", {0x1C, 2, 5, 0, 1, 'a', 0x1C, 2, 6, 0, 9, 'b'},
                  {{2, 5, {'a'}}}},
        ParseCase{"NegativeExtendedLengthPastTheEnd",
                  {0x1C, 2, 5, 0x80, 0x04, 0x80, 0, 0, 0, 'x'}, {}},
        ParseCase{"PhotoshopSkipsOtherResources",
                  [] {
                    Bytes b = kPhotoshop;
                    // This resource has another id, and its length of 2 covers two marker bytes
                    // that must be skipped, not parsed.
                    b.insert(b.end(), {'8', 'B', 'I', 'M', 3, 0xED, 0, 0, 0, 0, 0, 2, 0x1C, 0x1C});
                    b.insert(b.end(), {'8', 'B', 'I', 'M', 4, 4, 0, 0, 0, 0, 0, 6});
                    b.insert(b.end(), {0x1C, 2, 5, 0, 1, 'q'});
                    return b;
                  }(),
                  {{2, 5, {'q'}}}},
        ParseCase{"PhotoshopWithoutIptc", [] {
                    Bytes b = kPhotoshop;
                    // Datasets placed straight after the header, with no 8BIM resource, are not
                    // found.
                    b.insert(b.end(), {0x1C, 2, 5, 0, 1, 'q'});
                    return b;
                  }(), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IptcBlockTest, BothFormsParseBackToTheList) {
  TPxIPTCInfoList list;
  list.Add(2, 5, {'t'});
  list.Add(2, 202, Bytes(40000, 3));
  list.Add(1, 90, {0x1B, 0x25, 0x47});
  for (bool photoshop : {false, true}) {
    const Bytes block = list.BuildIptcBlock(photoshop);
    TPxIPTCInfoList parsed;
    EXPECT_TRUE(parsed.ParseIptcBlock(block.data(), block.size()));
    // The plain form parses back one more entry, the record version dataset at its head. In both
    // forms the last three entries match the list.
    ASSERT_EQ(parsed.Count(), photoshop ? 3u : 4u);
    const std::vector<TPxIPTCInfo> tail(parsed.Entries().end() - 3, parsed.Entries().end());
    EXPECT_EQ(tail, list.Entries());
  }
}

}  // namespace
