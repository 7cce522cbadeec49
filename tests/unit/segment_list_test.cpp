// A log's list of segment files against the files a pattern matched: base
// names, letter case ignored, leftovers in each side's own order, each
// listed file once however often it is listed, and of a list of millions
// only the first hundred names kept.
#include <gtest/gtest.h>

#include "verify/segment_list.h"

namespace {

using Names = std::vector<std::string>;

struct ListCase {
    const char* what;
    Names listed;
    Names matched;
    Names missing;
    Names not_listed;
};

const ListCase kCases[] = {
    {"the same files", {"E:\\case\\image.001", "E:\\case\\image.002"}, {"image.001", "image.002"}, {}, {}},
    {"letter case differs", {"E:\\CASE\\IMAGE.001"}, {"image.001"}, {}, {}},
    {"a forward slash", {"/mnt/case/image.001"}, {"image.001"}, {}, {}},
    {"the directory plays no part", {"E:\\other\\image.001"}, {"image.001"}, {}, {}},
    {"a segment deleted", {"E:\\c\\image.001", "E:\\c\\image.002", "E:\\c\\image.003"}, {"image.001", "image.003"},
     {"E:\\c\\image.002"}, {}},
    {"segments added", {"E:\\c\\image.001"}, {"image.000", "image.001", "image.002"}, {}, {"image.000", "image.002"}},
    {"both", {"E:\\c\\image.003", "E:\\c\\image.001"}, {"image.002", "image.001"}, {"E:\\c\\image.003"},
     {"image.002"}},
    {"an empty list", {}, {"image.001"}, {}, {"image.001"}},
    {"another image's names", {"E:\\c\\disk.001"}, {"image.001"}, {"E:\\c\\disk.001"}, {"image.001"}},
    {"a file listed twice is missing once", {"E:\\c\\disk.001", "image.001", "/mnt/DISK.001"}, {"image.001"},
     {"E:\\c\\disk.001"}, {}},
    {"matches of one name but case", {"IMAGE.001"}, {"image.001", "Image.001"}, {}, {}},
};

TEST(SegmentList, ListedAgainstMatched) {
    for (const ListCase& c : kCases) {
        SCOPED_TRACE(c.what);
        SegmentListDifference difference = compare_segment_list(c.listed, c.matched);
        EXPECT_EQ(difference.missing, c.missing);
        EXPECT_EQ(difference.missing_count, c.missing.size());
        EXPECT_EQ(difference.not_listed, c.not_listed);
        EXPECT_EQ(difference.empty(), c.missing.empty() && c.not_listed.empty());
    }
}

TEST(SegmentList, ALongListKeepsTheFirstHundredMissingAndCountsEveryOne) {
    Names listed;
    for (int k = 0; k < 300000; ++k) listed.push_back("dir/f" + std::to_string(k % 150000));
    listed.push_back("E:\\x\\IMAGE.002");
    SegmentListDifference difference = compare_segment_list(listed, {"image.001", "image.002"});
    EXPECT_EQ(difference.missing_count, 150000u);
    ASSERT_EQ(difference.missing.size(), SegmentListDifference::kNamesKept);
    for (std::size_t k = 0; k < difference.missing.size(); ++k) EXPECT_EQ(difference.missing[k], "dir/f" + std::to_string(k));
    EXPECT_EQ(difference.not_listed, Names{"image.001"});
}

// Past the names it keeps, the count goes on; the names kept stay known.
TEST(SegmentList, DistinctNamesStayExactForTheNamesKept) {
    DistinctNames names;
    const std::size_t total = DistinctNames::kMostKept + 1000;
    for (std::size_t k = 0; k < total; ++k) ASSERT_TRUE(names.add("n" + std::to_string(k))) << k;
    for (std::size_t k = 0; k < 5000; ++k) EXPECT_FALSE(names.add("n" + std::to_string(k * 200))) << k;
    EXPECT_EQ(names.count(), total);
}

}  // namespace
