// The report's lines about a hash log of windows, byte for byte, for the
// cases the end-to-end tests do not reach with a real log: every reason a
// window is not checked, counts of one, totals a log gives twice, a log
// without digests.
#include "jobs/report.h"

#include <gtest/gtest.h>

namespace {

using enum HashAlgorithm;

// The bit of `algorithm` in a log summary's set.
constexpr unsigned bit(HashAlgorithm algorithm) { return 1u << algorithm_index(algorithm); }

WindowFinding finding(WindowFinding::Kind kind, WindowProblem problem = WindowProblem::kOutOfOrder) {
    WindowFinding f;
    f.kind = kind;
    f.begin = 1000;
    f.end = 3000;
    f.problem = problem;
    f.count = 1;
    f.stream_end = 2500;
    f.digest = "0123456789ABCDEF0123456789ABCDEF";
    return f;
}

TEST(HashLogReport, WindowLines) {
    struct Case {
        WindowFinding finding;
        const char* line;
    };
    using Kind = WindowFinding::Kind;
    const Case cases[] = {
        {finding(Kind::kMismatch), "\nseg.001: window 1000 - 3000: 0123456789ABCDEF0123456789ABCDEF MISMATCH\n"},
        {finding(Kind::kNotChecked, WindowProblem::kOutOfOrder),
         "\nseg.001: window 1000 - 3000: NOT CHECKED (OUT OF ORDER IN HASHLOG)\n"},
        {finding(Kind::kNotChecked, WindowProblem::kEmpty), "\nseg.001: window 1000 - 3000: NOT CHECKED (EMPTY IN HASHLOG)\n"},
        {finding(Kind::kNotChecked, WindowProblem::kConflicting),
         "\nseg.001: window 1000 - 3000: NOT CHECKED (TWO DIGESTS IN HASHLOG)\n"},
        {finding(Kind::kNotChecked, WindowProblem::kBoundsUnclear),
         "\nseg.001: window 1000 - 3000: NOT CHECKED (NOT ON A SEGMENT BOUND)\n"},
        {finding(Kind::kNotChecked, WindowProblem::kSegmentChanged),
         "\nseg.001: window 1000 - 3000: NOT CHECKED (SEGMENT NOT READ AT ITS LISTED SIZE)\n"},
        {finding(Kind::kPastEnd), "\nseg.001: window 1000 - 3000: MISMATCH, PAST THE END (2500 BYTES READ)\n"},
        {finding(Kind::kBeyondEnd),
         "\nPAST THE END: 1 window of the hash log, bytes 1000 - 3000, lies past the 2500 bytes read\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(window_line("seg.001", c.finding), c.line);
    WindowFinding two = finding(Kind::kBeyondEnd);
    two.count = 2;
    EXPECT_EQ(window_line("seg.001", two),
              "\nPAST THE END: 2 windows of the hash log, bytes 1000 - 3000, lie past the 2500 bytes read\n");
}

// A summary of the given kind, windows, algorithms, totals and files.
LogSummary summary(LogKind kind, std::uint64_t windows, unsigned algorithms, bool totals, std::uint64_t files = 0) {
    LogSummary made;
    made.kind = kind;
    made.windows = windows;
    made.algorithms = algorithms;
    made.totals = totals;
    made.files = files;
    return made;
}

TEST(HashLogReport, FirstLineNamesTheLog) {
    EXPECT_EQ(hash_log_line(summary(LogKind::kDc3dd, 1, bit(kSha256), true)), "\nHash log: dc3dd, 1 piece, sha256\n");
    EXPECT_EQ(hash_log_line(summary(LogKind::kGuymager, 0, bit(kMd5) | bit(kSha512), true)),
              "\nHash log: Guymager, totals only, md5 sha512\n");
    EXPECT_EQ(hash_log_line(summary(LogKind::kDcfldd, 0, 0, false)), "\nHash log: dcfldd, 0 windows\n");
    EXPECT_EQ(hash_log_line(summary(LogKind::kChecksumList, 0, bit(kMd5) | bit(kSha256), false, 1)),
              "\nHash log: checksum list, 1 file, md5 sha256\n");
}

std::vector<std::string> texts_of(const std::vector<TotalVerdict>& verdicts) {
    std::vector<std::string> texts;
    for (const TotalVerdict& verdict : verdicts) texts.push_back(verdict.text);
    return texts;
}

TEST(HashLogReport, TotalsGivenTwiceOrNotReadWhole) {
    Totals totals;
    totals[algorithm_index(kMd5)] = Total{"0123456789abcdef0123456789abcdef", false};
    totals[algorithm_index(kSha1)] = Total{std::string(40, 'a'), true};
    FinalDigests digests;
    digests.computed[kMd5] = "0123456789ABCDEF0123456789ABCDEF";
    digests.computed[kSha1] = std::string(40, 'A');
    digests.shown = digests.computed;
    std::vector<TotalCheck> checks = check_totals(totals, digests);
    EXPECT_EQ(total_lines(checks, true),
              "\nTOTAL MD5 MATCHES HASHLOG\n\nTOTAL SHA-1 NOT CHECKED: HASHLOG GIVES TWO VALUES\n");
    EXPECT_EQ(total_lines(checks, false), "\nTOTALS NOT CHECKED: not every byte of the image was read\n");
    EXPECT_EQ(total_lines(check_totals(Totals{}, digests), false), "");
    EXPECT_EQ(texts_of(total_verdicts(checks, true)),
              (std::vector<std::string>{"TOTAL MD5 MATCHES", "TOTAL SHA-1 NOT CHECKED"}));
    EXPECT_EQ(texts_of(total_verdicts(checks, false)), std::vector<std::string>{"TOTALS NOT CHECKED"});
    digests.computed[kMd5][0] = 'F';
    digests.shown[kMd5][0] = 'F';
    totals[algorithm_index(kSha1)].conflicting = false;
    totals[algorithm_index(kSha256)] = Total{std::string(64, 'b'), false};
    checks = check_totals(totals, digests);
    EXPECT_EQ(total_lines(checks, true), "\nTOTAL MD5 MISMATCH: HASHLOG HAS 0123456789ABCDEF0123456789ABCDEF\n"
                                         "\nTOTAL SHA-1 MATCHES HASHLOG\n\nTOTAL SHA-256 NOT CHECKED: run with -256\n");
    EXPECT_EQ(texts_of(total_verdicts(checks, true)),
              (std::vector<std::string>{"TOTAL MD5 MISMATCH", "TOTAL SHA-1 MATCHES", "TOTAL SHA-256 NOT CHECKED"}));
}

// A total computed for the log alone is not in the final block: its
// mismatch line gives the image's digest too.
TEST(HashLogReport, MismatchOfATotalTheFinalBlockDoesNotShow) {
    Totals totals;
    totals[algorithm_index(kSha256)] = Total{std::string(64, 'b'), false};
    FinalDigests digests;
    digests.computed[kMd5] = std::string(32, 'A');
    digests.computed[kSha256] = std::string(64, 'C');
    digests.shown[kMd5] = digests.computed[kMd5];
    EXPECT_EQ(total_lines(check_totals(totals, digests), true),
              "\nTOTAL SHA-256 MISMATCH: HASHLOG HAS " + std::string(64, 'B') + ", IMAGE HAS " + std::string(64, 'C') +
                  "\n");
}

}  // namespace

namespace {

// A hostile list: the first hundred names of each side are written as
// they are, the rest counted on one line each.
TEST(HashLogReport, FilesOnOneSidePastTheFirstHundredAreCounted) {
    SegmentListDifference difference;
    std::string missing, not_listed;
    for (int k = 0; k < 100; ++k) {
        difference.missing.push_back("other" + std::to_string(k) + ".bin");
        missing += "\nSEGMENT MISSING: other" + std::to_string(k) + ".bin\n";
        difference.not_listed.push_back("image." + std::to_string(k));
        not_listed += "\nSEGMENT NOT IN LOG: image." + std::to_string(k) + "\n";
    }
    difference.missing_count = 100;
    EXPECT_EQ(segment_list_difference_lines(difference), missing + not_listed);

    difference.missing_count = 3'000'000;
    difference.not_listed.push_back("image.100");
    EXPECT_EQ(segment_list_difference_lines(difference),
              missing + "\n... and 2,999,900 more listed files missing\n" + not_listed +
                  "\n... and 1 more segments not in log\n");
}

}  // namespace
