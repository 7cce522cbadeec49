// Streams of many chunks through the built program: what the engines give
// cannot depend on how the program spreads them over threads, and the
// program's memory stays small however long the stream, or however hostile
// the hash log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>

#include "tests/e2e/merge_expected.h"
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

// The number of times `text` holds `part`.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// A file as a run found it and left it: its size and when it was written.
struct FileState {
    std::uintmax_t size;
    std::filesystem::file_time_type written;
    bool operator==(const FileState&) const = default;
};
FileState state_of(const std::string& path) {
    return {std::filesystem::file_size(path), std::filesystem::last_write_time(path)};
}

// A dcfldd log whose windows go back a million times, and a checksum list
// of a million files that are no segment: the run's memory stays under 64
// MiB, its report gives the first hundred lines of a kind and counts the
// rest, and the log is left as it was. The logs are written a line at a
// time: a child process started from a large test would count its memory.
TEST(LongStreams, HostileLogsStayUnderSixtyFourMiB) {
    using namespace merge_expected;
    if (testing_windows_build()) GTEST_SKIP() << "measures the native process";
    if (kAddressSanitizer) GTEST_SKIP() << "a sanitizer build measures the sanitizer";
    constexpr std::size_t kRepeats = 1'000'000;
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = {{"image.001", pattern_bytes(kChunk, 1)}, {"image.002", pattern_bytes(kChunk, 2)}};
    lay_out(dir, segments);
    const std::string zeros(32, '0');
    const std::string final_lines = final_block(reference_digests_of(joined(segments)), {});
    RunOptions in_dir;
    in_dir.cwd = dir;

    {
        std::ofstream log(dir + "/dcfldd.log", std::ios::binary);
        log << "0 - 65536: " << md5_of(segments[0].data) << "\n65536 - 131072: " << md5_of(segments[1].data) << "\n";
        for (std::size_t k = 0; k < kRepeats / 2; ++k) log << "0 - 512: " << zeros << "\n512 - 1024: " << zeros << "\n";
    }
    FileState written = state_of(dir + "/dcfldd.log");
    RunResult run = run_segmatch({"-m", "image.*", "-v", "dcfldd.log"}, in_dir);
    const std::string first = "\n" + shown_path(dir + "/image.001") + ": window ";
    EXPECT_EQ(occurrences(run.out, first + "0 - 512: NOT CHECKED (OUT OF ORDER IN HASHLOG)\n") +
                  occurrences(run.out, first + "512 - 1024: NOT CHECKED (OUT OF ORDER IN HASHLOG)\n"),
              100u);
    EXPECT_EQ(occurrences(run.out, "\n... and 999,900 more windows NOT CHECKED (OUT OF ORDER IN HASHLOG)\n"), 1u);
    EXPECT_TRUE(run.out.ends_with(final_lines + "\nNOT VERIFIED: 1 of 2 segments match the hash log, 1 MISMATCH\n"))
        << run.out.substr(run.out.size() - std::min<std::size_t>(run.out.size(), 400));
    EXPECT_LT(run.out.size(), 20'000u);
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(state_of(dir + "/dcfldd.log") == written);

    std::string missing;
    {
        std::ofstream list(dir + "/list.md5", std::ios::binary);
        list << md5_of(segments[1].data) << "  image.002\n";
        for (std::size_t k = 0; k < kRepeats; ++k) {
            std::string name = "other" + std::to_string(k) + ".bin";
            list << zeros << "  " << name << "\n";
            if (k < 100) missing += "\nSEGMENT MISSING: " + name + "\n";
        }
        list << md5_of(segments[0].data) << "  IMAGE.001\n";
    }
    written = state_of(dir + "/list.md5");
    run = run_segmatch({"-m", "image.*", "-v", "list.md5"}, in_dir);
    std::string verdict = "NOT VERIFIED: 2 of 2 segments match the hash log, 1000000 SEGMENT MISSING\n";
    EXPECT_EQ(run.out, text_stream("\nHash log: checksum list, 1000002 files, md5\n" + missing +
                                   "\n... and 999,900 more listed files missing\n" +
                                   expected_report(segments, dir, "image", {}) + "\n" + verdict));
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(state_of(dir + "/list.md5") == written);

    EXPECT_LT(peak_child_kib(), 64 * 1024);
    std::filesystem::remove_all(dir);
}

}  // namespace
