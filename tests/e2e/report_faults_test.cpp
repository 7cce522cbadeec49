// Output that cannot be written: a report file on a full disk, standard
// output on a full device, a recovery batch that cannot be opened or
// written. The run still hashes everything, says what was lost on standard
// error and ends with status 2; nothing is passed off as written.
#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/e2e/merge_expected.h"

namespace {

using namespace merge_expected;

bool have_dev_full() {
    struct stat info {};
    return !testing_windows_build() && stat("/dev/full", &info) == 0;
}

// A disk with no room left, as a limit on the size of the files the
// program writes: its report file is created, and every write to it fails.
TEST(FullDisk, ReportFileInEveryModeFailsTheRun) {
    if (testing_windows_build()) GTEST_SKIP() << "no file size limit under Wine";
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = {{"img.001", pattern_bytes(900, 1)}, {"img.002", pattern_bytes(700, 2)}};
    lay_out(dir, segments);
    const std::string report = dir + "/out/report.txt";
    mkdir((dir + "/out").c_str(), 0755);
    const std::string lost = "\nCan't write the report to " + report + "\n";
    RunOptions full;
    full.file_size_limit = 0;

    RunResult fill = run_segmatch({"-o", report, "-t", "100", "-C"}, full);
    EXPECT_EQ(mask_seconds(fill.err), "\n           100 bytes of char 0: \n\n            N seconds \r" + lost);
    EXPECT_EQ(fill.out, "");
    EXPECT_EQ(fill.status, 2);

    RunResult merge = run_segmatch(merge_args(dir + "/img.*", kAllDigests, {"-o", report}), full);
    EXPECT_EQ(mask_clock(merge.err), expected_status(segments) + lost);
    EXPECT_EQ(merge.out, "");
    EXPECT_EQ(merge.status, 2);

    RunResult with_header = run_segmatch({"-O", report, "-f", dir + "/img.001"}, full);
    EXPECT_EQ(with_header.err, lost);
    EXPECT_EQ(with_header.out, "");
    EXPECT_EQ(with_header.status, 2);
    EXPECT_EQ(read_text(report), "");
}

// Standard output itself on /dev/full: the one case the test helper cannot
// set up, so the program is started here.
RunResult run_with_stdout_on_full_device(const std::vector<std::string>& args) {
    int err_pipe[2];
    if (pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    pid_t child = fork();
    if (child == 0) {
        int full = open("/dev/full", O_WRONLY);
        int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        dup2(full, 1);
        dup2(err_pipe[1], 2);
        close(err_pipe[0]);
        const char* bin = std::getenv("SEGMATCH_BIN");
        std::vector<char*> argv = {const_cast<char*>(bin ? bin : "segmatch")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(err_pipe[1]);
    RunResult result;
    char buffer[4096];
    for (ssize_t n; (n = read(err_pipe[0], buffer, sizeof buffer)) > 0;) result.err.append(buffer, static_cast<std::size_t>(n));
    close(err_pipe[0]);
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return result;
}

TEST(FullDevice, StandardOutputFailsTheRun) {
    if (!have_dev_full()) GTEST_SKIP() << "no /dev/full";
    std::string dir = make_temp_dir();
    write_file(dir + "/x.bin", pattern_bytes(5000, 3));
    RunResult run = run_with_stdout_on_full_device({"-f", dir + "/x.bin"});
    EXPECT_EQ(run.err, "\nCan't write the report\n");
    EXPECT_EQ(run.status, 2);
}

// A mismatch whose recovery command cannot be stored: said on standard
// error right after the segment's mark, status 2, the report as usual.
TEST(RecoveryBatch, ThatCannotBeOpenedOrWrittenFailsTheRun) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = {{"case.001", pattern_bytes(600, 4)},
                                     {"case.002", pattern_bytes(600, 5)},
                                     {"case.003", pattern_bytes(300, 6)}};
    lay_out(dir, segments);
    write_text(dir + "/hashes.log", "1 0 | 299 | " + md5_of(segments[0].data) + "\n2 300 | 899 | " +
                                        std::string(32, 'F') + "\n3 900 | 1799 | " + md5_of(segments[2].data) +
                                        "\n");
    segments[1].mark = Mark::kMismatch;
    // A batch in a folder that is not there; one on a full disk (a limit
    // on the size of the files the program writes).
    struct Batch {
        std::string name;
        RunOptions options;
    };
    std::vector<Batch> batches = {{dir + "/missing/recover.bat", {}}};
    if (!testing_windows_build()) {
        batches.push_back({dir + "/recover.bat", {}});
        batches.back().options.file_size_limit = 0;
    }
    for (const auto& [batch, options] : batches) {
        SCOPED_TRACE(batch);
        RunResult run =
            run_segmatch(merge_args(dir + "/case.*", {}, {"-v", dir + "/hashes.log", "-r", batch}), options);
        std::string status =
            expected_status(segments) + "NOT VERIFIED: 2 of 3 segments match the hash log, 1 MISMATCH\n";
        std::string mismatch = "  MISMATCH";
        status.insert(status.find(mismatch) + mismatch.size(), "\nCan't write recovery batch " + batch + "\n");
        EXPECT_EQ(mask_clock(run.err), text_stream(status));
        EXPECT_EQ(run.out, text_stream(expected_report(segments, dir, "case", {})));
        EXPECT_EQ(run.status, 3);
    }
    struct stat info {};
    EXPECT_NE(stat((dir + "/missing").c_str(), &info), 0);
}

}  // namespace
