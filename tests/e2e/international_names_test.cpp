// Names as examiners have them: Cyrillic, Chinese and emoji in file and
// folder names, a name that ends in a dot, and paths of 400 characters,
// through every option that names a file (-f, -m, -v, -o, -r). The digests
// are Python's; on Windows (under Wine) every name must reach the system
// whole, past the ANSI code page and past MAX_PATH.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/e2e/merge_expected.h"

namespace {

using namespace merge_expected;

// A directory made of `parts` under a fresh one; its path.
std::string make_dirs(const std::vector<std::string>& parts) {
    std::string dir = make_temp_dir();
    for (const std::string& part : parts) {
        dir += "/" + part;
        if (mkdir(dir.c_str(), 0755) != 0) throw std::runtime_error("mkdir failed: " + dir);
    }
    return dir;
}

// Characters of UTF-8 text: every byte but the continuation bytes.
std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Each file alone, by its name as typed, and the dotted one through a
// wildcard too, which lists it under its own name.
TEST(InternationalNames, EveryFileIsHashedUnderItsOwnName) {
    std::string dir = make_temp_dir();
    const std::vector<std::string> names = {"Дело.dd", "证据.dd", "📷photo.dd", "trail."};
    for (std::size_t i = 0; i < names.size(); ++i) {
        write_file(dir + "/" + names[i], pattern_bytes(1000 + 300 * i, static_cast<std::uint32_t>(i + 1)));
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string path = dir + "/" + name;
        RunResult run = run_segmatch({"-f", path});
        EXPECT_EQ(run.out, text_stream(file_block(shown_path(path), reference_digests_of_file(path), {})));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
    std::string dotted = dir + "/trail.";
    RunResult run = run_segmatch({"-f", dir + "/trai*"});
    EXPECT_EQ(run.out, text_stream(file_block(shown_path(dotted), reference_digests_of_file(dotted), {})));
    EXPECT_EQ(run.status, 0);
}

// A case folder of 400 characters with names in three scripts: the
// segments, the hash log, the report and the recovery batch all in it.
TEST(InternationalNames, MergeVerifyReportAndBatchInALongFolder) {
    std::string dir = make_dirs({"Дело 42 " + std::string(180, 'x'), "证据 " + std::string(180, 'y'), "📷"});
    ASSERT_GE(characters(dir), 400u);
    std::vector<Segment> segments = {{"Образ.001", pattern_bytes(70000, 11)}, {"Образ.002", pattern_bytes(900, 12)}};
    segments[1].mark = Mark::kMismatch;
    lay_out(dir, segments);
    write_text(dir + "/Проверка 证据.log", "1 0 | 136 | " + md5_of(segments[0].data) + "\n2 137 | 138 | 00\n");
    std::string report = dir + "/Отчет 📷.txt";
    std::string batch = dir + "/восстановить.bat";

    RunResult run = run_segmatch({"-m", dir + "/Образ.*", "-v", dir + "/Проверка 证据.log", "-o", report, "-r", batch});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(mask_clock(run.err),
              text_stream(expected_status(segments) + "NOT VERIFIED: 1 of 2 segments match the hash log, 1 MISMATCH\n"));
    EXPECT_EQ(run.status, 3);
    // UTF-8 with no byte-order mark, the report's lines in the platform's line ends.
    EXPECT_EQ(read_text(report), text_stream(expected_report(segments, dir, "Образ", {})));
    EXPECT_EQ(read_text(batch), text_stream("sectgrab -i  XX  -o recover.002  -b 137  -e 139\n"));

    std::string second = dir + "/Образ.002";
    run = run_segmatch({"-f", second});
    EXPECT_EQ(run.out, text_stream(file_block(shown_path(second), reference_digests_of_file(second), {})));
    EXPECT_EQ(run.status, 0);
}

}  // namespace
