// Merge mode through the built program: the segment table on standard error,
// segment lines, mismatch marks and the final block in the report, and the
// recovery batch, all byte for byte.
#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>

#include "tests/e2e/expected.h"
#include "tests/e2e/merge_expected.h"
#include "tests/support/run_program.h"

namespace {

enum class Mark { kNone, kMismatch, kNotInLog };

struct Segment {
    std::string name;                 // as listed in the directory
    std::vector<std::uint8_t> data;   // empty for a directory
    Mark mark = Mark::kNone;
    bool directory = false;
};

using merge_expected::md5_of;

// `segments` in their sorted order; `prefix` is the directory and base name
// of the pattern.
std::string expected_status(const std::vector<Segment>& segments) {
    std::string status = "\n   There are " + std::to_string(segments.size()) + " files to process\n";
    status += "\n            File Name:       Size:        Process time\n";
    int remaining = static_cast<int>(segments.size());
    for (const Segment& s : segments) {
        --remaining;
        status += merge_expected::status_line(s.name, s.data.size()) + kMaskedStart + kMaskedElapsed;
        const char* tail = remaining > 0 ? "" : "  ";
        if (s.mark == Mark::kMismatch) {
            status.append("  MISMATCH").append(tail);
        } else if (s.mark == Mark::kNotInLog) {
            status.append("  NOT IN HASHLOG").append(tail);
        } else if (remaining > 0) {
            // "% 2d": a blank where a sign would go, then at least two places.
            status.append("   ").append(std::to_string(remaining));
            status.append(remaining > 1 ? " files remain" : " file remains");
        }
    }
    return status + "\b\b                 \n\n";
}

std::string expected_report(const std::vector<Segment>& segments, const std::string& dir,
                             const std::string& prefix, const Selection& selection) {
    std::string report;
    std::vector<std::uint8_t> stream;
    for (const Segment& s : segments) {
        std::string md5 = md5_of(s.data);
        std::size_t pad = s.name.size() <= 30 ? 30 - s.name.size() : 61;
        report += s.name + blanks(pad) + " |  " + md5 + "\n";
        std::string path = shown_path(dir + "/" + prefix + s.name.substr(s.name.find('.') == std::string::npos
                                                                               ? s.name.size()
                                                                               : s.name.rfind('.')));
        if (s.mark == Mark::kMismatch) report += "\n" + path + ": " + md5 + " MISMATCH\n";
        if (s.mark == Mark::kNotInLog) report += "\n" + path + ": " + md5 + " NOT IN HASHLOG\n";
        stream.insert(stream.end(), s.data.begin(), s.data.end());
    }
    return report + final_block(reference_digests_of(stream), selection);
}

void lay_out(const std::string& dir, const std::vector<Segment>& segments) {
    for (const Segment& s : segments) {
        if (s.directory) {
            mkdir((dir + "/" + s.name).c_str(), 0755);
        } else {
            write_file(dir + "/" + s.name, s.data);
        }
    }
}

std::vector<std::string> merge_args(const std::string& pattern, const Selection& selection,
                                    std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"-m", pattern};
    for (const std::string& a : selection_args(selection)) args.push_back(a);
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(MergeMode, TwelveSegmentsInOrderWithRemainingCounts) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments;
    for (int k = 1; k <= 12; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "image.%03d", k);
        segments.push_back({name, pattern_bytes(k < 12 ? 70000 : 1012, static_cast<std::uint32_t>(k))});
    }
    lay_out(dir, segments);
    RunResult run = run_segmatch(merge_args(dir + "/image.*", {}));
    EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments)));
    EXPECT_EQ(run.out, text_stream(expected_report(segments, dir, "image", {})));
    EXPECT_EQ(run.status, 0);
}

TEST(MergeMode, ExtensionsSortByBytesAndDirectoriesAreEmptySegments) {
    std::string dir = make_temp_dir();
    std::vector<Segment> sorted = {
        {"disk.10", pattern_bytes(40, 1)},   {"disk.1000", pattern_bytes(40, 2)},
        {"disk.101", pattern_bytes(40, 3)},  {"disk.9", pattern_bytes(40, 4)},
        {"disk.A", pattern_bytes(40, 5)},    {"disk.dir", {}, Mark::kNone, true},
    };
    lay_out(dir, sorted);
    RunResult run = run_segmatch(merge_args(dir + "/disk.*", kAllDigests));
    // The order is kept, and said to be text order on both streams; the
    // two extensions that are not numbers are named there, and fail the run.
    std::string order = "\nWARNING: " + shown_path(dir + "/disk.1000") + " before " + shown_path(dir + "/disk.101") +
                        ": extensions of different widths taken in text order\n" +
                        "\nWARNING: disk.A is not numbered like the other segments\n" +
                        "\nWARNING: disk.dir is not numbered like the other segments\n";
    std::string status = expected_status(sorted);
    status.insert(status.find("\n            File Name:"), order);
    std::string report = expected_report(sorted, dir, "disk", kAllDigests);
    report.insert(report.find("\n CRC:       "), order);
    EXPECT_EQ(mask_clock(run.err), text_stream(status));
    EXPECT_EQ(run.out, text_stream(report));
    EXPECT_EQ(run.status, 2);
}

// Imaging tools go on past .999 with .1000: extensions that are all numbers
// are taken by their value, the same order as the text's where the widths
// agree, and nothing is said.
TEST(MergeMode, NumberedExtensionsPastNineHundredNinetyNineSortByNumber) {
    std::string dir = make_temp_dir();
    std::vector<Segment> sorted = {
        {"disk.998", pattern_bytes(30, 1)},  {"disk.999", pattern_bytes(30, 2)},
        {"disk.1000", pattern_bytes(30, 3)}, {"disk.1001", pattern_bytes(10, 4)},
    };
    lay_out(dir, sorted);
    RunResult run = run_segmatch(merge_args(dir + "/disk.*", {}));
    EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(sorted)));
    EXPECT_EQ(run.out, text_stream(expected_report(sorted, dir, "disk", {})));
    EXPECT_EQ(run.status, 0);
}

TEST(MergeMode, SingleSegmentWithoutADotAndALongName) {
    std::string dir = make_temp_dir();
    std::vector<Segment> plain = {{"rawimage", pattern_bytes(5000, 9)}};
    lay_out(dir, plain);
    RunResult run = run_segmatch(merge_args(dir + "/rawimage", {true, false, false, false}));
    EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(plain)));
    EXPECT_EQ(run.out, text_stream(expected_report(plain, dir, "rawimage", {true, false, false, false})));

    std::string long_base(36, 'n');  // 40 characters with its extension
    std::vector<Segment> long_name = {{long_base + ".001", pattern_bytes(10, 1)}};
    lay_out(dir, long_name);
    run = run_segmatch(merge_args(dir + "/" + long_base + ".*", {}));
    EXPECT_EQ(run.out.substr(0, 40 + 61 + 4), long_base + ".001" + blanks(61) + " |  ");
    EXPECT_EQ(run.out, text_stream(expected_report(long_name, dir, long_base, {})));
}

TEST(MergeMode, LongSegmentsWithEveryDigestVerifiedAgainstTheLog) {
    // Many chunks per segment: the segment lines, marks and recovery lines
    // come out in order while the whole-stream digests run on across segments.
    std::string dir = make_temp_dir();
    std::vector<Segment> segments;
    std::string log;
    for (int k = 1; k <= 6; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "long.%03d", k);
        std::size_t size = k < 6 ? 5 * 65536 + 11 : 2 * 65536 + 66;  // every segment but the last of one size
        segments.push_back({name, pattern_bytes(size, static_cast<std::uint32_t>(60 + k))});
        bool wrong = k == 2 || k == 6;
        if (wrong) segments.back().mark = Mark::kMismatch;
        log += std::to_string(k) + " " + std::to_string(k * 1000) + " | " + std::to_string(k * 1000 + 999) + " | " +
               (wrong ? std::string(32, 'F') : md5_of(segments.back().data)) + "\n";
    }
    lay_out(dir, segments);
    write_text(dir + "/long.log", log);
    RunOptions options;
    options.cwd = dir;
    RunResult run = run_segmatch(merge_args("long.0*", kAllDigests, {"-v", "long.log", "-r", "again.bat"}), options);
    EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments) +
                                               "NOT VERIFIED: 4 of 6 segments match the hash log, 2 MISMATCH\n"));
    EXPECT_EQ(run.out, text_stream(expected_report(segments, dir, "long", kAllDigests)));
    EXPECT_EQ(read_text(dir + "/again.bat"), text_stream("sectgrab -i  XX  -o recover.002  -b 2000  -e 3000\n"
                                                         "sectgrab -i  XX  -o recover.006  -b 6000  -e 7000\n"));
    EXPECT_EQ(run.status, 3);
}

// The usage screen's log with its line numbers left out: "0 | 79 | hash"
// for segments of 40,960 bytes counts sectors. Read as bytes its windows
// would end long before the image does, so its lines are read by position,
// line k for segment k, as the numbered pipe log: the bad segment is
// marked, the others are not, and the recovery command carries the line's
// numbers. The same lines as bytes of an image that ends where they do are
// byte windows.
TEST(MergeMode, PipeLinesInSectorsWithoutLineNumbersAreReadByPosition) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments;
    std::string log;
    for (int k = 0; k < 3; ++k) {
        segments.push_back({"disk.00" + std::to_string(k + 1), pattern_bytes(40960, 70u + k)});
        log += std::to_string(80 * k) + " | " + std::to_string(80 * k + 79) + " | " + md5_of(segments.back().data) + "\n";
    }
    segments[1].data[5] ^= 0x01;
    segments[1].mark = Mark::kMismatch;
    lay_out(dir, segments);
    write_text(dir + "/sectors.log", log);
    RunOptions in_dir;
    in_dir.cwd = dir;
    RunResult run = run_segmatch({"-m", "disk.*", "-v", "sectors.log", "-r", "again.bat"}, in_dir);
    EXPECT_EQ(run.out, text_stream(expected_report(segments, dir, "disk", {})));
    EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments) +
                                               "NOT VERIFIED: 2 of 3 segments match the hash log, 1 MISMATCH\n"));
    // -b: nothing is a number right after the separator of "80 | 159".
    EXPECT_EQ(read_text(dir + "/again.bat"), text_stream("sectgrab -i  XX  -o recover.002  -b 0  -e 160\n"));
    EXPECT_EQ(run.status, 3);

    std::vector<Segment> bytes = {{"tiny.001", pattern_bytes(80, 80)}, {"tiny.002", pattern_bytes(80, 81)},
                                  {"tiny.003", pattern_bytes(80, 82)}};
    std::string byte_log;
    for (int k = 0; k < 3; ++k) {
        byte_log += std::to_string(80 * k) + " | " + std::to_string(80 * k + 79) + " | " +
                    md5_of(bytes[static_cast<std::size_t>(k)].data) + "\n";
    }
    lay_out(dir, bytes);
    write_text(dir + "/bytes.log", byte_log);
    run = run_segmatch({"-m", "tiny.*", "-v", "bytes.log"}, in_dir);
    EXPECT_EQ(run.out, text_stream("\nHash log: pipe, 3 windows, md5\n" + expected_report(bytes, dir, "tiny", {}) +
                                   "\nVerified: 3 of 3 segments match the hash log\n"));
    EXPECT_EQ(run.status, 0);
}

TEST(MergeMode, NoMatchIsReportedAndFails) {
    std::string dir = make_temp_dir();
    RunResult run = run_segmatch({"-m", dir + "/none.*"});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, text_stream("\nNo file matches " + shown_path(dir + "/none.*") + "\n"));
    EXPECT_EQ(run.status, 2);
}

class MergeVerify : public ::testing::Test {
protected:
    void SetUp() override {
        dir = make_temp_dir();
        for (int k = 1; k <= 5; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "case.%03d", k);
            segments.push_back({name, pattern_bytes(k < 5 ? 900 : 600, static_cast<std::uint32_t>(40 + k))});
        }
        lay_out(dir, segments);
    }

    std::string lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    RunResult run_with_log(const std::string& log) {
        write_text(dir + "/hashes.log", log);
        RunOptions options;
        options.cwd = dir;
        return run_segmatch(merge_args("case.*", {}, {"-v", "hashes.log", "-r", "recover.bat"}), options);
    }

    std::string dir;
    std::vector<Segment> segments;
};

TEST_F(MergeVerify, LineEndsAndLetterCaseDoNotMatterButTrailingTextDoes) {
    std::string m1 = md5_of(segments[0].data), m2 = md5_of(segments[1].data), m3 = md5_of(segments[2].data);
    std::string m4 = md5_of(segments[3].data), m5 = md5_of(segments[4].data);
    std::string log = "1 0 | 299 | " + lower(m1) + "\r\n" +        // CR LF, lower case
                      "2 300 | 899 | " + m2 + "\n" +               // LF, upper case
                      "3 900 | 1799 | " + m3.substr(0, 16) + lower(m3.substr(16)) + " \n" +  // trailing blank
                      "4|" + m4 + "\n" +                           // hash cut off by the separator
                      "5 3000 | 4499 | " + lower(m5);              // no final line end
    segments[2].mark = Mark::kMismatch;
    segments[3].mark = Mark::kMismatch;
    // Line 4's begin is read from the digits its hash happens to start with.
    std::size_t digits = m4.find_first_not_of("0123456789");
    std::string begin4 = digits == 0 ? "0" : std::to_string(std::stoull(m4.substr(0, digits)));
    RunResult run = run_with_log(log);
    EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments) +
                                               "NOT VERIFIED: 3 of 5 segments match the hash log, 2 MISMATCH\n"));
    EXPECT_EQ(run.out, text_stream(expected_report(segments, dir, "case", {})));
    EXPECT_EQ(read_text(dir + "/recover.bat"),
              text_stream("sectgrab -i  XX  -o recover.003  -b 900  -e 1800\n"
                          "sectgrab -i  XX  -o recover.004  -b " + begin4 + "  -e 1\n"));
    EXPECT_EQ(run.status, 3);
}

TEST_F(MergeVerify, LastSegmentMismatchIsShownAndShortLogLeavesSegmentsUnverified) {
    std::string log = "1 0 | 299 | " + md5_of(segments[0].data) + "\n" + "2 300 | 899 | " +
                      md5_of(segments[1].data) + "\n";
    segments[2].mark = segments[3].mark = segments[4].mark = Mark::kNotInLog;
    RunResult run = run_with_log(log);
    EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments) +
                                               "NOT VERIFIED: 2 of 5 segments match the hash log, 3 NOT IN HASHLOG\n"));
    EXPECT_EQ(run.out, text_stream(expected_report(segments, dir, "case", {})));
    struct stat info {};
    EXPECT_NE(stat((dir + "/recover.bat").c_str(), &info), 0) << "no recovery line for unverified segments";
    EXPECT_EQ(run.status, 3);

    std::string full = log + "3 a | 1 | x\n4 b | 2 | y\n5 6000 | 7499 | " + std::string(32, '0') + "\n";
    segments[2].mark = segments[3].mark = segments[4].mark = Mark::kMismatch;
    for (int run_number = 0; run_number < 2; ++run_number) {
        run = run_with_log(full);
        EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments) +
                                                   "NOT VERIFIED: 2 of 5 segments match the hash log, 3 MISMATCH\n"));
        EXPECT_EQ(run.out, text_stream(expected_report(segments, dir, "case", {})));
        EXPECT_EQ(run.status, 3);
    }
    std::string one_run = "sectgrab -i  XX  -o recover.003  -b 0  -e 2\n"
                          "sectgrab -i  XX  -o recover.004  -b 0  -e 3\n"
                          "sectgrab -i  XX  -o recover.005  -b 6000  -e 7500\n";
    EXPECT_EQ(read_text(dir + "/recover.bat"), text_stream(one_run + one_run));
}

// The mismatch that needs the command wins over the failure to write it.
TEST_F(MergeVerify, RecoveryBatchThatCannotBeWrittenFailsTheRun) {
    write_text(dir + "/hashes.log", "1 0 | 1 | 00\n");
    RunOptions options;
    options.cwd = dir;
    RunResult run = run_segmatch(merge_args("case.*", {}, {"-v", "hashes.log", "-r", "nodir/recover.bat"}), options);
    EXPECT_NE(run.err.find(text_stream("  MISMATCH\nCan't write recovery batch nodir/recover.bat\n")),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.status, 3);
}

TEST_F(MergeVerify, MissingHashLogIsAnnouncedAndTheRunSaysItWasNotVerified) {
    RunOptions options;
    options.cwd = dir;
    RunResult run = run_segmatch(merge_args("case.*", {}, {"-v", "absent.log"}), options);
    std::string report = expected_report(segments, dir, "case", {});
    std::size_t final_block = report.find("FINAL MD5");
    // The message on standard output is the usage screen's own, word for
    // word; the system's reason follows on the status stream.
    std::string not_verified =
        "NOT VERIFIED: can't open verify file " + shown_path(dir + "/absent.log") + " (" + not_found_reason() + ")\n";
    report.insert(final_block, "\n" + not_verified);
    EXPECT_EQ(run.out, text_stream("\nCan't open verify file " + shown_path(dir + "/absent.log") + report));
    EXPECT_EQ(mask_clock(run.err),
              text_stream("\n(" + not_found_reason() + ")\n" + expected_status(segments) + not_verified));
    EXPECT_EQ(run.status, 2);
}

// Report and status in one file (2>&1, or both on one console): each
// segment's table line has its report line inside it, and its status mark
// comes before the report's mark line, for the numbered pipe log and for a
// log of windows alike.
TEST_F(MergeVerify, StatusMarkComesBeforeTheReportLineInOneStream) {
    std::string log, windows;
    std::uint64_t at = 0;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        std::string md5 = k == 1 ? std::string(32, '0') : md5_of(segments[k].data);
        log += std::to_string(k + 1) + " " + std::to_string(at) + " | " + std::to_string(at + 299) + " | " + md5 + "\n";
        windows += std::to_string(at) + " - " + std::to_string(at + segments[k].data.size()) + ": " + md5 + "\n";
        at += segments[k].data.size();
    }
    write_text(dir + "/numbered.log", log);
    write_text(dir + "/windows.log", windows);
    RunOptions one_stream;
    one_stream.cwd = dir;
    one_stream.one_stream = true;
    std::vector<std::uint8_t> stream;
    for (const Segment& s : segments) stream.insert(stream.end(), s.data.begin(), s.data.end());
    const std::string path = shown_path(dir + "/case.002");
    const std::string md5 = md5_of(segments[1].data);
    const std::size_t first = segments[0].data.size();
    const std::string window = "\n" + path + ": window " + std::to_string(first) + " - " +
                               std::to_string(first + segments[1].data.size()) + ": " + md5 + " MISMATCH\n";
    const std::string verdict = "NOT VERIFIED: 4 of 5 segments match the hash log, 1 MISMATCH\n";
    for (const std::string log_name : {"numbered.log", "windows.log"}) {
        SCOPED_TRACE(log_name);
        bool numbered = log_name == "numbered.log";
        RunResult run = run_segmatch({"-m", "case.*", "-v", log_name}, one_stream);
        namespace expect = merge_expected;
        std::string both = std::string(numbered ? "" : "\nHash log: dcfldd, 5 windows, md5\n") + expect::status_head(5);
        for (std::size_t k = 0; k < segments.size(); ++k) {
            expect::Mark mark = k == 1 ? expect::Mark::kMismatch : expect::Mark::kNone;
            both += expect::status_line(segments[k].name, segments[k].data.size()) + kMaskedStart +
                    expect::segment_line(segments[k].name, md5_of(segments[k].data)) + kMaskedElapsed +
                    expect::status_mark(mark, static_cast<int>(segments.size() - k - 1));
            if (k == 1) both += (numbered ? "" : window) + expect::mark_line(path, md5, mark);
        }
        both += expect::status_tail() + final_block(reference_digests_of(stream), {}) +
                (numbered ? "" : "\n" + verdict) + verdict;
        EXPECT_EQ(mask_clock(run.out), text_stream(both));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 3);
    }
}

// A log that cannot be rewound (a pipe) is read once, whole: it verifies
// exactly as the same log in a file does.
TEST_F(MergeVerify, HashLogFromAPipeVerifiesLikeAFile) {
    if (testing_windows_build()) GTEST_SKIP() << "no /dev/stdin";
    std::string log;
    for (int k = 1; k <= 5; ++k) {
        bool wrong = k == 4;
        if (wrong) segments[3].mark = Mark::kMismatch;
        log += std::to_string(k) + " " + std::to_string(k * 10) + " | " + std::to_string(k * 10 + 9) + " | " +
               (wrong ? std::string(32, '0') : md5_of(segments[static_cast<std::size_t>(k - 1)].data)) + "\n";
    }
    RunOptions options;
    options.cwd = dir;
    options.stdin_text = log;
    RunResult run = run_segmatch(merge_args("case.*", {}, {"-v", "/dev/stdin", "-r", "recover.bat"}), options);
    EXPECT_EQ(mask_clock(run.err),
              expected_status(segments) + "NOT VERIFIED: 4 of 5 segments match the hash log, 1 MISMATCH\n");
    EXPECT_EQ(run.out, expected_report(segments, dir, "case", {}));
    EXPECT_EQ(read_text(dir + "/recover.bat"), "sectgrab -i  XX  -o recover.004  -b 40  -e 50\n");
    EXPECT_EQ(run.status, 3);
}

// No imaging tool writes a log of 4 GiB; a larger log file is refused by
// name instead of being read.
TEST_F(MergeVerify, HashLogFilePastItsSizeBoundIsRefusedAndTheRunFails) {
    const std::string path = dir + "/huge.log";
    std::FILE* huge = std::fopen(path.c_str(), "wb");
    ASSERT_NE(huge, nullptr);
    ASSERT_EQ(std::fseek(huge, 4L * 1024 * 1024 * 1024, SEEK_SET), 0);  // 4 GiB of nothing, then one byte
    std::fputc('\n', huge);
    std::fclose(huge);
    RunOptions options;
    options.cwd = dir;
    RunResult run = run_segmatch(merge_args("case.*", {}, {"-v", "huge.log"}), options);
    std::remove(path.c_str());
    std::string report = expected_report(segments, dir, "case", {});
    report.insert(report.find("FINAL MD5"), "\nNOT VERIFIED: verify file " + shown_path(path) +
                                                " is larger than 4,294,967,296 bytes\n");
    EXPECT_EQ(run.out, text_stream(report));
    EXPECT_EQ(mask_clock(run.err), text_stream("\nCan't read verify file " + shown_path(path) +
                                               ": it is larger than 4,294,967,296 bytes\n" +
                                               expected_status(segments) + "NOT VERIFIED: verify file " +
                                               shown_path(path) + " is larger than 4,294,967,296 bytes\n"));
    EXPECT_EQ(run.status, 2);
}

// A log that cannot be read again from its start (a pipe) is held in
// memory, and refused past 64 MiB: an endless input must not hold the run.
TEST_F(MergeVerify, HashLogFromAPipePastItsSizeBoundIsRefusedAndTheRunFails) {
    if (testing_windows_build()) GTEST_SKIP() << "no /dev/stdin";
    RunOptions options;
    options.cwd = dir;
    options.stdin_text = std::string((64u << 20) + 1, '\n');
    RunResult run = run_segmatch(merge_args("case.*", {}, {"-v", "/dev/stdin"}), options);
    std::string report = expected_report(segments, dir, "case", {});
    report.insert(report.find("FINAL MD5"), "\nNOT VERIFIED: verify file /dev/stdin is larger than 67,108,864 bytes\n");
    EXPECT_EQ(run.out, report);
    EXPECT_EQ(mask_clock(run.err),
              "\nCan't read verify file /dev/stdin: it is larger than 67,108,864 bytes\n" + expected_status(segments) +
                  "NOT VERIFIED: verify file /dev/stdin is larger than 67,108,864 bytes\n");
    EXPECT_EQ(run.status, 2);
}

}  // namespace
