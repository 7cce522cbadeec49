// A log's list of segment files against the files a pattern matched: base
// names, letter case ignored, leftovers in each side's own order.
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
};

TEST(SegmentList, ListedAgainstMatched) {
    for (const ListCase& c : kCases) {
        SCOPED_TRACE(c.what);
        SegmentListDifference difference = compare_segment_list(c.listed, c.matched);
        EXPECT_EQ(difference.missing, c.missing);
        EXPECT_EQ(difference.not_listed, c.not_listed);
        EXPECT_EQ(difference.empty(), c.missing.empty() && c.not_listed.empty());
    }
}

}  // namespace
