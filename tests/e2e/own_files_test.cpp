// The files and streams a run has besides its inputs: the report it creates
// and its hash log are never hashed; closed standard descriptors are
// not taken by them; devices that never end are refused; a repeated -v
// keeps one log open; two runs appending to one report keep their blocks
// whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <sys/stat.h>

#include "tests/e2e/merge_expected.h"

namespace {

using namespace merge_expected;

std::string left_out(const std::string& path, const std::string& role) {
    return "\nLeft out " + shown_path(path) + ": it is this run's " + role + "\n";
}

// The "Left out" lines come in the directory's order: the first `count`
// lines of `status`, returned sorted, with the rest left in `status`.
std::vector<std::string> take_left_out_lines(std::string& status, std::size_t count) {
    const std::string start = text_stream("\nLeft out ");
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count && status.compare(0, start.size(), start) == 0; ++i) {
        std::size_t end = status.find('\n', start.size());
        if (end == std::string::npos) break;
        lines.push_back(status.substr(0, end + 1));
        status.erase(0, end + 1);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// image.999 (the report the run creates) and image.log (the hash log) match
// image.*; neither is read. The batch, not written, is not created.
TEST(OwnFiles, NewReportAndHashLogAreLeftOutOfTheMerge) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = {{"image.001", pattern_bytes(900, 1)}, {"image.002", pattern_bytes(800, 2)}};
    lay_out(dir, segments);
    write_text(dir + "/image.log",
               "1 0 | 1 | " + md5_of(segments[0].data) + "\n2 2 | 3 | " + md5_of(segments[1].data) + "\n");
    RunOptions in_dir;
    in_dir.cwd = dir;
    RunResult run = run_segmatch({"-m", "image.*", "-o", "image.999", "-v", "image.log", "-r", "image.bat"}, in_dir);
    std::string status = mask_clock(run.err);
    std::vector<std::string> expected_left_out = {left_out(dir + "/image.999", "report"),
                                                  left_out(dir + "/image.log", "hash log")};
    std::sort(expected_left_out.begin(), expected_left_out.end());
    for (std::string& line : expected_left_out) line = text_stream(line);
    EXPECT_EQ(take_left_out_lines(status, 2), expected_left_out);
    EXPECT_EQ(status, text_stream(expected_status(segments) + "Verified: 2 of 2 segments match the hash log\n"));
    EXPECT_EQ(read_text(dir + "/image.999"), text_stream(expected_report(segments, dir, "image", {})));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
    struct stat info {};
    EXPECT_NE(stat((dir + "/image.bat").c_str(), &info), 0);
}

// Per-file mode over the report's own folder: the report the run creates
// is not hashed. Run again, the report is there before the run, one of the
// files to hash: the run is refused and the report stays as it was.
TEST(OwnFiles, NewReportIsLeftOutOfPerFileModeAndRefusedOnceThere) {
    std::string dir = make_temp_dir();
    std::vector<std::uint8_t> data = pattern_bytes(3000, 3);
    write_file(dir + "/data.bin", data);
    RunResult run = run_segmatch({"-f", dir + "/*", "-o", dir + "/report.txt"});
    EXPECT_EQ(run.err, text_stream(left_out(dir + "/report.txt", "report")));
    // "." and ".." match "*" on POSIX systems and read as empty directories.
    std::string report = read_text(dir + "/report.txt");
    std::string data_block = text_stream(file_block(shown_path(dir + "/data.bin"), reference_digests_of(data), {}));
    EXPECT_NE(report.find(data_block), std::string::npos) << report;
    EXPECT_EQ(report.find("report.txt"), std::string::npos) << report;
    EXPECT_EQ(run.status, 0);

    run = run_segmatch({"-f", dir + "/*", "-o", dir + "/report.txt"});
    EXPECT_EQ(run.err, text_stream("segmatch: the report file " + shown_path(dir + "/report.txt") +
                                   " is one of the files to hash: nothing written\n"));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_text(dir + "/report.txt"), report);
}

// ---- closed standard descriptors ---------------------------------------------------

// With standard error closed the report file would open on its descriptor
// and take the progress table; with standard output closed, the message
// about a missing hash log.
TEST(ClosedStandardStreams, ReportFileTakesNothingMeantForThem) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = {{"image.001", pattern_bytes(100, 4)}, {"image.002", pattern_bytes(200, 5)}};
    lay_out(dir, segments);
    RunOptions no_error;
    no_error.cwd = dir;
    no_error.closed_descriptors = {2};
    RunResult run = run_segmatch({"-o", "report.txt", "-m", "image.*"}, no_error);
    EXPECT_EQ(read_text(dir + "/report.txt"), text_stream(expected_report(segments, dir, "image", {})));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);

    RunOptions no_output;
    no_output.cwd = dir;
    no_output.closed_descriptors = {1};
    run = run_segmatch({"-o", "second.txt", "-v", "absent.log", "-m", "image.*"}, no_output);
    std::string report = expected_report(segments, dir, "image", {});
    std::string not_verified =
        "NOT VERIFIED: can't open verify file " + shown_path(dir + "/absent.log") + " (" + not_found_reason() + ")\n";
    report.insert(report.find("FINAL MD5"), "\n" + not_verified);
    EXPECT_EQ(read_text(dir + "/second.txt"), text_stream(report));
    EXPECT_EQ(mask_clock(run.err),
              text_stream("\n(" + not_found_reason() + ")\n" + expected_status(segments) + not_verified));
    EXPECT_EQ(run.status, 2);
}

// ---- devices that never end ------------------------------------------------------------

TEST(CharacterDevices, AsInputsAreRefused) {
    if (testing_windows_build()) {
        // Wine gives no way to list a character device in a folder; the
        // Win32 platform tests open NUL directly.
        GTEST_SKIP() << "no listable character devices";
    }
    RunResult run = run_segmatch({"-f", "/dev/zero"});
    EXPECT_EQ(run.out, "\n File: /dev/zero\n Can't open this file: not hashed (it is a character device)\n");
    EXPECT_EQ(run.err, "\nCan't open /dev/zero (it is a character device)\n");
    EXPECT_EQ(run.status, 2);

    run = run_segmatch({"-m", "/dev/zero"});
    EXPECT_EQ(run.out, "\n/dev/zero: CAN'T OPEN (it is a character device)\n\nINCOMPLETE: the final digests cover only the segments before "
                       "/dev/zero\n" + final_block(reference_digests_of({}), {}));
    EXPECT_EQ(run.status, 2);
}

// Refused before it is read: not read up to the size bound.
TEST(CharacterDevices, AsTheHashLogAreRefusedUnread) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = {{"case.001", pattern_bytes(100, 6)}};
    lay_out(dir, segments);
    std::string device = testing_windows_build() ? "nul" : "/dev/zero";
    std::string shown = testing_windows_build() ? shown_path(dir + "/nul") : device;
    RunOptions in_dir;
    in_dir.cwd = dir;
    RunResult run = run_segmatch({"-m", "case.*", "-v", device}, in_dir);
    std::string report = expected_report(segments, dir, "case", {});
    report.insert(report.find("FINAL MD5"), "\nNOT VERIFIED: verify file " + shown + " is a character device\n");
    EXPECT_EQ(run.out, text_stream(report));
    EXPECT_EQ(mask_clock(run.err), text_stream("\nCan't read verify file " + shown + ": it is a character device\n" +
                                               expected_status(segments) + "NOT VERIFIED: verify file " + shown +
                                               " is a character device\n"));
    EXPECT_EQ(run.status, 2);
}

// ---- a repeated -v ------------------------------------------------------------------------

// Every -v replaces the log before it and keeps no descriptor of it: six
// hundred of them pass both a limit of 16 open descriptors and the C
// library's limit of open streams on Windows (512).
TEST(RepeatedHashLog, KeepsOneLogAndNoDescriptorOfTheOthers) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = {{"case.001", pattern_bytes(100, 7)}, {"case.002", pattern_bytes(200, 8)}};
    lay_out(dir, segments);
    write_text(dir + "/h.log", "1 0 | 1 | " + md5_of(segments[0].data) + "\n2 2 | 3 | " + std::string(32, '0') + "\n");
    segments[1].mark = Mark::kMismatch;
    std::vector<std::string> args = {"-m", "case.*"};
    for (int i = 0; i < 600; ++i) args.push_back("-vh.log");
    RunOptions in_dir;
    in_dir.cwd = dir;
    if (!testing_windows_build()) in_dir.open_files_limit = 16;
    RunResult run = run_segmatch(args, in_dir);
    EXPECT_EQ(run.out, text_stream(expected_report(segments, dir, "case", {})));
    EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments) +
                                               "NOT VERIFIED: 1 of 2 segments match the hash log, 1 MISMATCH\n"));
    EXPECT_EQ(run.status, 3);
}

// ---- two runs appending to one report ---------------------------------------------------

// Blocks longer than a stdio buffer (4 KiB) were written in two pieces, and
// a second run's block could land between them. Two runs over the same
// files append to one report; it must hold every block whole, twice.
TEST(ConcurrentReports, TwoRunsAppendingKeepTheirBlocksWhole) {
    std::string dir = make_temp_dir();
    std::string deep = dir;
    if (!testing_windows_build()) {  // a path of about 3,900 characters: blocks of over 4 KiB
        while (deep.size() < 3900) {
            deep += "/" + std::string(std::min<std::size_t>(200, 3900 - deep.size()), 'd');
            ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
        }
    }
    std::vector<ReferenceDigests> digests;  // of the one-byte files 0 to 7
    for (std::uint8_t byte = 0; byte < 8; ++byte) digests.push_back(reference_digests_of({byte}));
    std::set<std::string> blocks;
    for (int k = 0; k < 300; ++k) {
        std::string path = deep + "/f" + std::to_string(k);
        write_file(path, {static_cast<std::uint8_t>(k % 8)});
        blocks.insert(text_stream(file_block(shown_path(path), digests[k % 8], kAllDigests)));
    }
    std::string report = dir + "/report.txt";
    std::vector<std::string> args = {"-f", deep + "/f*", "-o", report};
    for (const std::string& a : selection_args(kAllDigests)) args.push_back(a);
    std::vector<RunResult> runs = run_segmatch_together({args, args});
    for (const RunResult& run : runs) EXPECT_EQ(run.status, 0) << run.err;

    std::string text = read_text(report);
    const std::string marker = text_stream("\n File: ");
    std::map<std::string, int> seen;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t next = text.find(marker, start + 1);
        if (next == std::string::npos) next = text.size();
        ++seen[text.substr(start, next - start)];
        start = next;
    }
    std::size_t whole = 0;
    for (const auto& [block, count] : seen) {
        EXPECT_TRUE(blocks.count(block)) << "a torn block of " << block.size() << " bytes";
        EXPECT_EQ(count, 2);
        whole += blocks.count(block);
    }
    EXPECT_EQ(whole, blocks.size());
}

}  // namespace
