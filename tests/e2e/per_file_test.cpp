// Per-file mode through the built program: report blocks byte for byte,
// digests from an independent implementation.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

#include "tests/e2e/expected.h"
#include "tests/support/run_program.h"

namespace {

std::vector<std::string> with_args(std::vector<std::string> first, const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// Report blocks in a stable order: the directory decides the program's order.
std::vector<std::string> blocks_of(const std::string& report) {
    std::vector<std::string> blocks;
    const std::string marker = text_stream("\n File: ");
    std::size_t start = report.find(marker);
    while (start != std::string::npos) {
        std::size_t next = report.find(marker, start + 1);
        blocks.push_back(report.substr(start, next == std::string::npos ? std::string::npos : next - start));
        start = next;
    }
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

TEST(PerFileMode, ReportBlockForEachDigestSelection) {
    std::string dir = make_temp_dir();
    std::string path = dir + "/sample.bin";
    write_file(path, pattern_bytes(100000, 7));
    ReferenceDigests d = reference_digests_of_file(path);
    const Selection selections[] = {
        {}, {true, false, false, false}, {false, true, false, false},
        {false, false, true, false}, {false, false, false, true}, kAllDigests,
    };
    for (const Selection& s : selections) {
        RunResult run = run_segmatch(with_args({"-f", path}, selection_args(s)));
        EXPECT_EQ(run.out, text_stream(file_block(shown_path(path), d, s)));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
}

TEST(PerFileMode, ChunkEdgesEmptyFilesAndDirectoriesAmongTheMatches) {
    std::string dir = make_temp_dir();
    write_file(dir + "/a.dat", {});
    write_file(dir + "/b.dat", pattern_bytes(65536, 1));
    write_file(dir + "/c.dat", pattern_bytes(65537, 2));
    mkdir((dir + "/d.dat").c_str(), 0755);
    write_file(dir + "/skip.txt", pattern_bytes(10, 3));
    std::vector<std::string> expected;
    for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
        std::string path = dir + "/" + name;
        expected.push_back(text_stream(file_block(shown_path(path), reference_digests_of_file(path), kAllDigests)));
    }
    expected.push_back(text_stream(file_block(shown_path(dir + "/d.dat"), reference_digests_of({}), kAllDigests)));
    std::sort(expected.begin(), expected.end());

    RunResult run = run_segmatch(with_args({"-f", dir + "/*.dat"}, selection_args(kAllDigests)));
    EXPECT_EQ(blocks_of(run.out), expected);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

TEST(PerFileMode, SingleWordIsAPatternRelativeToTheCurrentDirectory) {
    std::string dir = make_temp_dir();
    write_file(dir + "/one.bin", pattern_bytes(3000, 4));
    RunOptions options;
    options.cwd = dir;
    RunResult run = run_segmatch({"one.bin"}, options);
    EXPECT_EQ(run.out, text_stream(file_block(shown_path(dir + "/one.bin"),
                                              reference_digests_of_file(dir + "/one.bin"), {})));
    EXPECT_EQ(run.status, 0);
}

TEST(PerFileMode, NoMatchIsReportedAndFails) {
    std::string dir = make_temp_dir();
    RunResult run = run_segmatch({"-f", dir + "/*.none"});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, text_stream("\nNo file matches " + shown_path(dir + "/*.none") + "\n"));
    EXPECT_EQ(run.status, 2);
}

TEST(PerFileMode, ReportAppendsToTheNamedFile) {
    std::string dir = make_temp_dir();
    std::string path = dir + "/x.bin";
    write_file(path, pattern_bytes(5, 5));
    write_text(dir + "/report.txt", "earlier\n");
    RunOptions options;
    options.cwd = dir;
    RunResult run = run_segmatch({"-o", "report.txt", "-f", "x.bin"}, options);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(read_text(dir + "/report.txt"),
              "earlier\n" + text_stream(file_block(shown_path(path), reference_digests_of_file(path), {})));
}

// A report on a full disk (a limit on the size of the files the program
// writes).
TEST(PerFileMode, ReportThatCannotBeWrittenFails) {
    if (testing_windows_build()) GTEST_SKIP() << "no file size limit under Wine";
    std::string dir = make_temp_dir();
    write_file(dir + "/x.bin", pattern_bytes(5, 5));
    RunOptions full;
    full.file_size_limit = 0;
    RunResult run = run_segmatch({"-o", dir + "/report.txt", "-f", dir + "/x.bin"}, full);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "\nCan't write the report to " + dir + "/report.txt\n");
}

}  // namespace
