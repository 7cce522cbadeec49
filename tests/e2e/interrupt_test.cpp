// Ctrl+C in the middle of a run (SIGINT; under Wine the console's Ctrl+C
// event it becomes): the report keeps its whole lines and then says the run
// was cut short, the recovery batch holds whole lines, and the run ends as
// the platform ends an interrupted program.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/e2e/merge_expected.h"

namespace {

using namespace merge_expected;

const std::string kInterrupted = "\nINTERRUPTED: the run was stopped before its end\n";

// Bytes the process has read so far, by its kernel's count: the run is
// under way once it has read well past what starting it takes.
std::uint64_t bytes_read_by(int pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string field;
    std::uint64_t value = 0;
    while (io >> field >> value) {
        if (field == "rchar:") return value;
    }
    return 0;
}

bool has_read_a_while(int pid) { return bytes_read_by(pid) > (std::uint64_t{256} << 20); }

// A file of `size` bytes that takes no room: long enough to be still in
// hand whenever the signal comes.
void make_sparse(const std::string& path, std::uint64_t size) {
    std::ofstream(path).close();
    std::filesystem::resize_file(path, size);
}

constexpr std::uint64_t kHuge = std::uint64_t{64} << 30;

TEST(Interrupt, PerFileReportSaysSoAndTheRunEndsAsInterrupted) {
    std::string dir = make_temp_dir();
    make_sparse(dir + "/disk.dd", kHuge);
    std::vector<int> signals = {SIGINT};
    if (!testing_windows_build()) signals.push_back(SIGTERM);  // Wine's console knows no such event
    for (int signal_number : signals) {
        SCOPED_TRACE(signal_number);
        std::string report = dir + "/report" + std::to_string(signal_number) + ".txt";
        RunResult run = run_segmatch_interrupted({"-o", report, "-f", dir + "/disk.dd"}, {}, has_read_a_while,
                                                 signal_number);
        EXPECT_EQ(read_text(report), text_stream(kInterrupted));
        EXPECT_EQ(run.err, text_stream(kInterrupted));
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.status, interrupted_status(signal_number));
    }
}

// The segment done keeps its line, its mark and its recovery command; the
// one in hand gets nothing, and there are no final digests of a part.
TEST(Interrupt, MergeKeepsTheSegmentsDoneAndItsBatchWhole) {
    std::string dir = make_temp_dir();
    std::vector<Segment> done = {{"seg.001", pattern_bytes(5000, 1), Mark::kMismatch}};
    lay_out(dir, done);
    make_sparse(dir + "/seg.002", kHuge);
    write_text(dir + "/hash.log", "1 0 | 9 | 00\n2 10 | 20 | 00\n");
    std::string report = dir + "/report.txt";
    // The mark comes after the segment's line and its recovery command.
    auto first_marked = [&](int) { return read_text(report).find("MISMATCH") != std::string::npos; };
    RunResult run = run_segmatch_interrupted(
        {"-m", dir + "/seg.*", "-v", dir + "/hash.log", "-r", dir + "/recover.bat", "-o", report}, {},
        first_marked, SIGINT);
    std::string md5 = md5_of(done[0].data);
    EXPECT_EQ(read_text(report), text_stream(segment_line("seg.001", md5) +
                                             mark_line(shown_path(dir + "/seg.001"), md5, Mark::kMismatch) +
                                             kInterrupted));
    EXPECT_EQ(read_text(dir + "/recover.bat"), text_stream("sectgrab -i  XX  -o recover.001  -b 0  -e 10\n"));
    EXPECT_TRUE(run.err.ends_with(text_stream(kInterrupted))) << run.err;
    EXPECT_EQ(run.status, interrupted_status(SIGINT));
}

}  // namespace
