// Streams of many chunks through the built program: what the engines give
// cannot depend on how the program spreads them over threads, and the
// program's memory stays small however long the stream.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/resource.h>

#include "tests/e2e/expected.h"
#include "tests/support/run_program.h"
#include "tests/support/sanitizer.h"

namespace {

constexpr std::size_t kChunk = 65536;


TEST(LongStreams, PerFileReportsOfManyChunkFilesWithEveryDigest) {
    std::string dir = make_temp_dir();
    std::vector<std::string> expected;
    for (std::size_t chunks : {3u, 5u, 23u}) {
        std::string path = dir + "/f" + std::to_string(chunks) + ".bin";
        write_file(path, pattern_bytes(chunks * kChunk + 777, static_cast<std::uint32_t>(chunks)));
        expected.push_back(text_stream(file_block(shown_path(path), reference_digests_of_file(path), kAllDigests)));
    }
    RunResult run = run_segmatch({"-f", dir + "/f*.bin", "-C", "-256", "-384", "-512"});
    std::string report = run.out;
    for (const std::string& block : expected) {
        EXPECT_NE(report.find(block), std::string::npos) << block;
    }
    std::size_t total = 0;
    for (const std::string& block : expected) total += block.size();
    EXPECT_EQ(report.size(), total);
    EXPECT_EQ(run.status, 0);
}

// Peak resident memory of the largest child this process has waited for.
long peak_child_kib() {
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

TEST(LongStreams, PeakMemoryStaysUnderSixteenMiBInEveryMode) {
    if (testing_windows_build()) GTEST_SKIP() << "measures the native process";
    if (kAddressSanitizer) GTEST_SKIP() << "a sanitizer build measures the sanitizer";
    std::string dir = make_temp_dir();
    std::vector<std::uint8_t> data = pattern_bytes(40 * kChunk + 5, 3);
    write_file(dir + "/m.001", data);
    write_file(dir + "/m.002", data);
    const std::vector<std::vector<std::string>> runs = {
        {"-f", dir + "/m.00*", "-C", "-256", "-384", "-512"},
        {"-m", dir + "/m.*", "-C", "-256", "-384", "-512"},
        {"-t", std::to_string(200 * kChunk), "-C", "-256", "-384", "-512"},
    };
    for (const auto& args : runs) {
        RunResult run = run_segmatch(args);
        EXPECT_EQ(run.status, 0) << args[0];
    }
    EXPECT_LT(peak_child_kib(), 16 * 1024);
}

}  // namespace
