// The numbering and sizes of merge segments: which names are odd, which
// numbers are skipped, which sizes do not fit one image, which numbered
// files lie beside a lone segment, when a hash log is longer than the
// image, and the verdict line.
#include "jobs/segment_numbering.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "jobs/segment_sizes.h"
#include "jobs/verdict.h"
#include "tests/support/reference.h"
#include "verify/log_file.h"

namespace {

// Names in the order merge mode reads them; the extension from the last dot.
std::vector<ListedSegment> listed(const std::vector<std::string>& names) {
    std::vector<ListedSegment> segments;
    for (const std::string& name : names) {
        std::size_t dot = name.rfind('.');
        segments.push_back({name, dot == std::string::npos ? "" : name.substr(dot)});
    }
    return segments;
}

std::string odd(const std::string& name) {
    return "WARNING: " + name + " is not numbered like the other segments";
}

std::string gap(const std::string& missing, const std::string& from, const std::string& to) {
    return "WARNING: " + missing + " is missing: the numbering jumps from " + from + " to " + to;
}

TEST(SegmentNumbering, WarningsForEachListing) {
    const struct {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> warnings;
    } cases[] = {
        {"a whole image", {"image.001", "image.002", "image.003"}, {}},
        {"one segment", {"image.001"}, {}},
        {"numbering from zero", {"image.000", "image.001"}, {}},
        {"a log among the segments", {"image.001", "image.002", "image.log"}, {odd("image.log")}},
        {"a tie counts as numbered", {"image.001", "image.log"}, {odd("image.log")}},
        {"every odd one, in order", {"image", "image.001", "image.002", "image.003", "image.md5", "image.txt"},
         {odd("image"), odd("image.md5"), odd("image.txt")}},
        {"numbered ones in the minority", {"image.001", "image.log", "image.txt"}, {}},
        {"nothing numbered", {"image.aa", "image.ab", "image.e01"}, {}},
        {"a dot alone is not a number", {"image.", "image.1", "image.2"}, {odd("image.")}},
        {"letters after digits", {"image.001", "image.002", "image.002a"}, {odd("image.002a")}},
        {"one number skipped", {"image.001", "image.002", "image.004"}, {gap("image.003", ".002", ".004")}},
        {"several skipped: the first is named", {"image.001", "image.005"}, {gap("image.002", ".001", ".005")}},
        {"each gap on its own line", {"image.001", "image.003", "image.004", "image.007"},
         {gap("image.002", ".001", ".003"), gap("image.005", ".004", ".007")}},
        {"a carry across digits", {"image.009", "image.011", "image.099", "image.100"},
         {gap("image.010", ".009", ".011"), gap("image.012", ".011", ".099")}},
        {"the name before the gap names the missing one", {"image.001", "image.bak.003"},
         {gap("image.002", ".001", ".003")}},
        {"widths are apart", {"image.1", "image.10", "image.11", "image.2", "image.3"}, {}},
        {"a gap within one width among others", {"image.1", "image.10", "image.12", "image.2"},
         {gap("image.11", ".10", ".12")}},
        {"no gap across widths", {"image.1000", "image.998", "image.999"}, {}},
        {"a shared extension is no gap", {"image.001", "image.002", "image.bak.002", "image.003"}, {}},
        {"odd names and a gap", {"image.001", "image.003", "image.log"},
         {odd("image.log"), gap("image.002", ".001", ".003")}},
        {"a name with a line end is escaped", {"image.001", "image\n.txt", "image.002"}, {odd("image\\n.txt")}},
        {"wide numbers", {"x.99999999999999999999998", "x.99999999999999999999999"}, {}},
        {"wide numbers with a gap", {"x.09999999999999999999997", "x.09999999999999999999999"},
         {gap("x.09999999999999999999998", ".09999999999999999999997", ".09999999999999999999999")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(numbering_warnings(listed(c.names)), c.warnings);
    }
}

// Sizes in the order the segments are read, as image.001, image.002, ...
std::vector<ListedSegment> sized(const std::vector<std::uint64_t>& sizes) {
    std::vector<ListedSegment> segments;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "image.%03zu", i + 1);
        segments.push_back({name, name + 5, sizes[i]});
    }
    return segments;
}

std::string holds(const std::string& name, const std::string& rest) { return "WARNING: " + name + " holds " + rest; }

TEST(SegmentSizes, WarningsForEachSetOfSizes) {
    const std::uint64_t M = 5242880;
    const struct {
        const char* what;
        std::vector<std::uint64_t> sizes;
        std::vector<std::string> warnings;
    } cases[] = {
        {"a whole image", {M, M, M, 300}, {}},
        {"the last as long as the others", {M, M, M}, {}},
        {"one segment", {7}, {}},
        {"two segments: the first sets the size", {1000, M}, {}},
        {"an empty last segment", {M, M, 0}, {}},
        {"one cut short", {M, 1000000, M, 300},
         {holds("image.002", "1,000,000 bytes, the segments before and after it 5,242,880")}},
        {"one too long", {M, M + 1, M, M}, {holds("image.002", "5,242,881 bytes, the segments before and after it 5,242,880")}},
        {"the first cut short", {1000000, M, M, 300}, {holds("image.001", "1,000,000 bytes, the segment after it 5,242,880")}},
        {"neighbours of different sizes", {M, M, 1000000, 2000, 300},
         {holds("image.003", "1,000,000 bytes, the segment before it 5,242,880 and the one after it 2,000"),
          holds("image.004", "2,000 bytes, the segment before it 1,000,000 and the one after it 300")}},
        {"one byte", {M, 1, M, 300}, {holds("image.002", "1 byte, the segments before and after it 5,242,880")}},
        {"an empty one", {M, M, 0, M, 300}, {"WARNING: image.003 is empty"}},
        {"empty ones do not set the size", {0, 0, M, M}, {"WARNING: image.001 is empty", "WARNING: image.002 is empty"}},
        {"a tie goes to the larger size", {1000, M, 1000, M, 300},
         {holds("image.001", "1,000 bytes, the segment after it 5,242,880"),
          holds("image.003", "1,000 bytes, the segments before and after it 5,242,880")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(size_warnings(sized(c.sizes)), c.warnings);
    }
    ListedSegment odd_name{"image\n.001", ".001", 5};
    EXPECT_EQ(size_warnings({odd_name, {"image.002", ".002", 9}, {"image.003", ".003", 1}}),
              std::vector<std::string>{holds("image\\n.001", "5 bytes, the segment after it 9")});
}

TEST(SegmentNumbering, LoneSegmentAndTheFilesBesideIt) {
    const ListedSegment first{"image.001", ".001", 10};
    const std::string alone = "WARNING: the pattern matched image.001 alone; ";
    const struct {
        const char* what;
        ListedSegment matched;
        std::vector<std::string> neighbours;
        std::string warning;
    } cases[] = {
        {"nothing beside it", first, {"image.001"}, ""},
        {"one beside it", first, {"image.001", "image.002"}, alone + "image.002 lies beside it: give image.* to hash both"},
        {"two beside it", first, {"image.003", "image.001", "image.002"},
         alone + "image.002 and image.003 lie beside it: give image.* to hash them all"},
        {"several, in order", first, {"image.004", "image.002", "image.log", "image.003", "image.001"},
         alone + "image.002 ... image.004 lie beside it: give image.* to hash them all"},
        {"other widths and other names are not its kind", first,
         {"image.0002", "image.02", "image.log", "image.x.002", "other.002"}, ""},
        {"a listing that ignores letter case", first, {"IMAGE.002"},
         alone + "IMAGE.002 lies beside it: give image.* to hash both"},
        {"the matched name not numbered", {"image.log", ".log", 10}, {"image.001", "image.002"}, ""},
        {"a later segment alone", {"image.003", ".003", 10}, {"image.001", "image.002", "image.003"},
         "WARNING: the pattern matched image.003 alone; image.001 and image.002 lie beside it: give image.* to hash "
         "them all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lone_segment_warning(c.matched, c.neighbours), c.warning);
    }
}

TEST(SegmentNumbering, LogLongerThanTheImage) {
    EXPECT_EQ(log_length_warning(4, 3), "WARNING: the hash log has 4 lines, the image 3 segments");
    EXPECT_EQ(log_length_warning(2, 1), "WARNING: the hash log has 2 lines, the image 1 segment");
    EXPECT_EQ(log_length_warning(3, 3), "");
    EXPECT_EQ(log_length_warning(0, 3), "");
}

// Lines are counted up to the last that holds more than blanks: blank
// lines at the end belong to no segment, blank lines between count.
TEST(SegmentNumbering, LogLinesUpToTheLastFilledOne) {
    const struct {
        const char* log;
        std::int64_t lines;
    } cases[] = {
        {"", 0},
        {"\n\n", 0},
        {"1 0 | 1 | aa\n", 1},
        {"1 0 | 1 | aa", 1},
        {"1 0 | 1 | aa\r\n2 2 | 3 | bb\r\n", 2},
        {"1 0 | 1 | aa\n\n \t\r\n", 1},
        {"title\n\n1 0 | 1 | aa\n", 3},
    };
    std::string dir = make_temp_dir();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        write_text(dir + "/log.txt", c.log);
        std::FILE* stream = std::fopen((dir + "/log.txt").c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        HashLog log(stream);
        std::fclose(stream);
        EXPECT_EQ(hash_log_lines(log), c.lines);
    }
    std::filesystem::remove_all(dir);
}

// Counts built field by field: items, matched, mismatched, not in the log,
// not read; then the findings that no item count shows.
VerificationCounts counts(std::int64_t items, std::int64_t matched, std::int64_t mismatched,
                          std::int64_t not_in_log, std::int64_t not_read) {
    VerificationCounts c;
    c.items = items;
    c.matched = matched;
    c.mismatched = mismatched;
    c.not_in_log = not_in_log;
    c.not_read = not_read;
    return c;
}

VerificationCounts totals_only(std::vector<TotalVerdict> totals) {
    VerificationCounts c = counts(3, 0, 0, 0, 0);
    c.items_checked = false;
    c.totals = std::move(totals);
    return c;
}

using Outcome = TotalVerdict::Outcome;

TEST(VerdictText, VerifiedOnlyWhenEveryCheckPassed) {
    VerificationCounts past_end = counts(3, 3, 0, 0, 0);
    past_end.past_end = 2;
    VerificationCounts missing = counts(2, 2, 0, 0, 0);
    missing.missing = 1;
    VerificationCounts list_differs = totals_only({{"TOTAL MD5 MATCHES", Outcome::kMatches}});
    list_differs.not_listed = 1;
    list_differs.length_mismatch = 1;
    VerificationCounts unchecked = counts(1, 1, 0, 0, 0);
    unchecked.not_checked = 1;
    const struct {
        VerificationCounts counts;
        const char* line;
        bool difference;
    } cases[] = {
        {counts(4, 4, 0, 0, 0), "Verified: 4 of 4 segments match the hash log\n", false},
        {counts(1, 1, 0, 0, 0), "Verified: 1 of 1 segment matches the hash log\n", false},
        {counts(4, 3, 1, 0, 0), "NOT VERIFIED: 3 of 4 segments match the hash log, 1 MISMATCH\n", true},
        {counts(4, 2, 0, 2, 0), "NOT VERIFIED: 2 of 4 segments match the hash log, 2 NOT IN HASHLOG\n", true},
        {counts(5, 1, 1, 1, 2),
         "NOT VERIFIED: 1 of 5 segments match the hash log, 1 MISMATCH, 1 NOT IN HASHLOG, 2 NOT READ\n", true},
        {counts(3, 0, 0, 0, 3), "NOT VERIFIED: 0 of 3 segments match the hash log, 3 NOT READ\n", false},
        {counts(3, 1, 0, 0, 2), "NOT VERIFIED: 1 of 3 segments match the hash log, 2 NOT READ\n", false},
        {past_end, "NOT VERIFIED: 3 of 3 segments match the hash log, 2 PAST THE END\n", true},
        {missing, "NOT VERIFIED: 2 of 2 segments match the hash log, 1 SEGMENT MISSING\n", true},
        {unchecked, "NOT VERIFIED: 1 of 1 segment matches the hash log, 1 NOT CHECKED\n", false},
        {totals_only({{"TOTAL MD5 MATCHES", Outcome::kMatches}, {"TOTAL SHA-1 MATCHES", Outcome::kMatches}}),
         "Verified: TOTAL MD5 MATCHES, TOTAL SHA-1 MATCHES\n", false},
        {totals_only({{"TOTAL SHA-256 NOT CHECKED", Outcome::kNotChecked}}),
         "NOT VERIFIED: TOTAL SHA-256 NOT CHECKED\n", false},
        {totals_only({{"TOTAL SHA-256 MISMATCH", Outcome::kMismatch}}), "NOT VERIFIED: TOTAL SHA-256 MISMATCH\n",
         true},
        {list_differs, "NOT VERIFIED: 1 SEGMENT NOT IN LOG, 1 LENGTH MISMATCH, TOTAL MD5 MATCHES\n", true},
        {totals_only({}), "NOT VERIFIED: the hash log gives no digest of a segment or of the image\n", false},
        // Nothing checked: no segment matched and the log has no total.
        {counts(0, 0, 0, 0, 0), "NOT VERIFIED: 0 of 0 segments match the hash log\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(verification_verdict(c.counts), c.line);
        EXPECT_EQ(found_difference(c.counts), c.difference);
    }
}

// Per-file mode says the same of files against a hash list.
TEST(VerdictText, WordsForFilesAgainstAList) {
    const VerdictWords files{"file", "files", "hash list", "FILE MISSING", "FILE NOT IN LIST"};
    VerificationCounts found = counts(12, 11, 1, 0, 0);
    found.missing = 2;
    EXPECT_EQ(verification_verdict(counts(12, 12, 0, 0, 0), files), "Verified: 12 of 12 files match the hash list\n");
    EXPECT_EQ(verification_verdict(found, files),
              "NOT VERIFIED: 11 of 12 files match the hash list, 1 MISMATCH, 2 FILE MISSING\n");
}

}  // namespace
