// The names of matched files: every merge segment is hashed once, under the
// name the directory gave it; the order of segments is said to be in doubt
// where it is; names of DOS devices are files like any other; and a name
// with line ends in it cannot forge a line of the report.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/merge_expected.h"

namespace {

using namespace merge_expected;

std::string shared_extension_warning(const std::string& first, const std::string& second) {
    return "\nWARNING: " + shown_path(first) + " and " + shown_path(second) +
           " have the same extension: taken in name order\n";
}

std::string width_warning(const std::string& first, const std::string& second) {
    return "\nWARNING: " + shown_path(first) + " before " + shown_path(second) +
           ": extensions of different widths taken in text order\n";
}

// image.bak.002 has the extension of image.002: each is read once, under
// its own name, ordered by name, and the run says the order is a guess.
TEST(SegmentNames, TwoFilesOfOneExtensionAreBothHashedAndTheRunFails) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = {{"image.001", pattern_bytes(2000, 1)},
                                     {"image.002", pattern_bytes(2000, 2)},
                                     {"image.bak.002", pattern_bytes(1000, 3)}};
    lay_out(dir, segments);
    RunResult run = run_segmatch({"-m", dir + "/image.*"});
    std::string warning = shared_extension_warning(dir + "/image.002", dir + "/image.bak.002");
    EXPECT_EQ(mask_clock(run.err), text_stream(status_with(segments, warning)));
    EXPECT_EQ(run.out, text_stream(report_with(segments, dir, warning)));
    EXPECT_EQ(run.status, 2);
}

// Names that differ in letter case only: both are read (a case-sensitive
// folder holds both, and Windows matches either).
TEST(SegmentNames, NamesDifferingInLetterCaseAreBothHashed) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = {{"IMAGE.001", pattern_bytes(500, 4)}, {"image.001", pattern_bytes(700, 5)}};
    lay_out(dir, segments);
    RunResult run = run_segmatch({"-m", dir + "/*.001"});
    std::string warning = shared_extension_warning(dir + "/IMAGE.001", dir + "/image.001");
    EXPECT_EQ(mask_clock(run.err), text_stream(status_with(segments, warning)));
    EXPECT_EQ(run.out, text_stream(report_with(segments, dir, warning)));
    EXPECT_EQ(run.status, 2);
}

// A wildcard in the base name used to build paths that cannot be opened;
// each pattern now reads the same two segments, and the mismatch line of
// the second names its real path.
TEST(SegmentNames, WildcardsInTheBaseNameReadTheMatchedFiles) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = {{"image.001", pattern_bytes(1500, 6)}, {"image.002", pattern_bytes(2500, 7)}};
    lay_out(dir, segments);
    write_text(dir + "/hashes.log",
               "1 0 | 2 | " + md5_of(segments[0].data) + "\n2 3 | 4 | " + std::string(32, '0') + "\n");
    segments[1].mark = Mark::kMismatch;
    RunOptions in_dir;
    in_dir.cwd = dir;
    for (const char* pattern : {"image.*", "image*", "*.00?", "i*e.0*"}) {
        SCOPED_TRACE(pattern);
        RunResult run = run_segmatch({"-m", pattern, "-v", "hashes.log"}, in_dir);
        EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments) +
                                                   "NOT VERIFIED: 1 of 2 segments match the hash log, 1 MISMATCH\n"));
        EXPECT_EQ(run.out, text_stream(expected_report(segments, dir, "image", {})));
        EXPECT_EQ(run.status, 3);
    }
}

// Extensions that are all numbers go by number: .998, .999, .1000, as the
// imaging tools count on past .999, with nothing said. Among names not all
// numbers, text order stands (.1000 before .998) and the first pair that
// it puts before a narrower extension is named, as is one number written
// two ways (.0001 and .001): the order is a guess, and the run fails.
TEST(SegmentNames, ExtensionsOfDifferentWidthsGoByNumberOrAreNamed) {
    std::string dir = make_temp_dir();
    // Segments of one size but the last, so that no size is warned about
    // in either order below.
    std::vector<Segment> segments = {{"image.998", pattern_bytes(30, 9)},
                                     {"image.999", pattern_bytes(30, 10)},
                                     {"image.1000", pattern_bytes(30, 8)}};
    lay_out(dir, segments);
    RunResult run = run_segmatch({"-m", dir + "/image.*"});
    EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments)));
    EXPECT_EQ(run.out, text_stream(expected_report(segments, dir, "image", {})));
    EXPECT_EQ(run.status, 0);

    std::vector<Segment> mixed = {segments[2], segments[0], {"image.9x", pattern_bytes(20, 11)}, segments[1]};
    lay_out(dir, mixed);
    run = run_segmatch({"-m", dir + "/image.*"});
    std::string warnings = width_warning(dir + "/image.1000", dir + "/image.998") +
                           "\nWARNING: image.9x is not numbered like the other segments\n";
    std::vector<Segment> text_order = {segments[2], segments[0], segments[1], mixed[2]};
    EXPECT_EQ(mask_clock(run.err), text_stream(status_with(text_order, warnings)));
    EXPECT_EQ(run.out, text_stream(report_with(text_order, dir, warnings)));
    EXPECT_EQ(run.status, 2);

    std::string twice = make_temp_dir();
    std::vector<Segment> one_number = {{"image.0001", pattern_bytes(10, 8)}, {"image.001", pattern_bytes(20, 9)}};
    lay_out(twice, one_number);
    run = run_segmatch({"-m", twice + "/image.*"});
    std::string warning = width_warning(twice + "/image.0001", twice + "/image.001");
    EXPECT_EQ(mask_clock(run.err), text_stream(status_with(one_number, warning)));
    EXPECT_EQ(run.status, 2);

    // Widths that only grow along the text order need no warning.
    std::string plain = make_temp_dir();
    std::vector<Segment> growing = {{"image.1", pattern_bytes(10, 8)}, {"image.10", pattern_bytes(20, 9)}};
    lay_out(plain, growing);
    run = run_segmatch({"-m", plain + "/image.*"});
    EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(growing)));
    EXPECT_EQ(run.status, 0);
}

// On Windows nul.001, aux.001 and com1.001 would open the devices (empty
// input, or a wait forever); they are files, and hashed as such.
TEST(SegmentNames, DosDeviceNamesAreHashedAsFiles) {
    std::string dir = make_temp_dir();
    std::vector<std::string> expected;
    for (const char* name : {"nul.001", "aux.001", "com1.001", "CON.001"}) {
        std::vector<std::uint8_t> data = pattern_bytes(300, static_cast<std::uint32_t>(std::string(name).size()));
        data[0] = static_cast<std::uint8_t>(name[0]);
        write_file(dir + "/" + name, data);
        expected.push_back(text_stream(file_block(shown_path(dir + "/" + name), reference_digests_of(data), {})));
    }
    RunResult run = run_segmatch({"-f", dir + "/*.001"});
    std::vector<std::string> blocks;
    for (std::size_t start = 0; start < run.out.size();) {
        std::size_t next = run.out.find(text_stream("\n File: "), start + 1);
        if (next == std::string::npos) next = run.out.size();
        blocks.push_back(run.out.substr(start, next - start));
        start = next;
    }
    std::sort(blocks.begin(), blocks.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(blocks, expected);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);

    std::vector<Segment> segments = {{"nul.001", pattern_bytes(400, 11)}, {"nul.002", pattern_bytes(600, 12)}};
    std::string merge_dir = make_temp_dir();
    lay_out(merge_dir, segments);
    run = run_segmatch({"-m", merge_dir + "/nul.*"});
    EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments)));
    EXPECT_EQ(run.out, text_stream(expected_report(segments, merge_dir, "nul", {})));
    EXPECT_EQ(run.status, 0);
}

// ---- names that hold control characters ---------------------------------------------

// A file whose name holds line ends and a fake digest block.
TEST(EscapedNames, ALineEndInANameCannotForgeAReportBlock) {
    if (testing_windows_build()) GTEST_SKIP() << "Windows names hold no control characters";
    std::string dir = make_temp_dir();
    const std::string forged = "a.bin\n MD5        " + std::string(32, '0') + "\n SHA        " + std::string(40, '0') +
                               "\n\n File: fake.bin";
    std::vector<std::uint8_t> data = pattern_bytes(5000, 13);
    write_file(dir + "/" + forged, data);
    ReferenceDigests d = reference_digests_of(data);
    RunResult run = run_segmatch({"-f", dir + "/a.bin*"});
    EXPECT_EQ(run.out, "\n File: " + dir + "/a.bin\\n MD5        " + std::string(32, '0') + "\\n SHA        " +
                           std::string(40, '0') + "\\n\\n File: fake.bin\n MD5        " + d.md5 + "\n SHA        " +
                           d.sha1 + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

// Backslashes are doubled only in a name that holds an escape; a name
// without control characters is written as it is, backslashes and all.
TEST(EscapedNames, BackslashesAreDoubledOnlyBesideAnEscape) {
    if (testing_windows_build()) GTEST_SKIP() << "Windows names hold no control characters";
    std::string dir = make_temp_dir();
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"back\\slash.bin", "back\\slash.bin"},
        {"tab\\and\tbell\a.bin", "tab\\\\and\\tbell\\a.bin"},
        {"cr\r\x1b\x7f.bin", "cr\\r\\x1B\\x7F.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        std::vector<std::uint8_t> data = pattern_bytes(10, 14);
        write_file(dir + "/" + c.name, data);
        ReferenceDigests d = reference_digests_of(data);
        RunResult run = run_segmatch({"-f", dir + "/" + c.name});
        EXPECT_EQ(run.out, file_block(dir + "/" + c.shown, d, {}));
        std::remove((dir + "/" + c.name).c_str());
    }
}

// Merge mode: the segment line, the table line, the mismatch line and the
// message of a segment that cannot be opened all show the escaped name.
TEST(EscapedNames, MergeLinesShowEscapedNames) {
    if (testing_windows_build()) GTEST_SKIP() << "Windows names hold no control characters";
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = {{"part\n1.001", pattern_bytes(100, 15)}, {"part\t2.002", pattern_bytes(200, 16)}};
    lay_out(dir, segments);
    write_text(dir + "/hashes.log", "1 0 | 1 | " + std::string(32, '0') + "\n");
    RunResult run = run_segmatch({"-m", dir + "/part*", "-v", dir + "/hashes.log"});
    std::string md5_1 = md5_of(segments[0].data), md5_2 = md5_of(segments[1].data);
    std::vector<std::uint8_t> stream = segments[0].data;
    stream.insert(stream.end(), segments[1].data.begin(), segments[1].data.end());
    EXPECT_EQ(run.out, segment_line("part\\n1.001", md5_1) + "\n" + dir + "/part\\n1.001: " + md5_1 + " MISMATCH\n" +
                           segment_line("part\\t2.002", md5_2) + "\n" + dir + "/part\\t2.002: " + md5_2 +
                           " NOT IN HASHLOG\n" + final_block(reference_digests_of(stream), {}));
    std::vector<Segment> shown = {{"part\\n1.001", segments[0].data, Mark::kMismatch},
                                  {"part\\t2.002", segments[1].data, Mark::kNotInLog}};
    EXPECT_EQ(mask_clock(run.err),
              expected_status(shown) + "NOT VERIFIED: 0 of 2 segments match the hash log, 1 MISMATCH, 1 NOT IN HASHLOG\n");
    EXPECT_EQ(run.status, 3);
}

}  // namespace
