// Merge runs against checksum lists that coreutils writes here and now
// (md5sum, sha1sum, sha256sum; GNU and BSD lines): each segment is checked
// against the line that names its file, whatever the list's order. A list
// of one file that is no segment (made before the image was split) gives
// the whole image's digests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/e2e/merge_expected.h"

namespace {

using namespace merge_expected;

// image.001 to image.004: three of one size, past the feeder's first
// chunks so that the engines run on the worker threads, and an empty last
// one.
std::vector<Segment> image_segments() {
    return {{"image.001", pattern_bytes(600000, 91)},
            {"image.002", pattern_bytes(600000, 92)},
            {"image.003", pattern_bytes(600000, 93)},
            {"image.004", {}}};
}

// Runs `command` in `dir` (a coreutils tool writing the list).
void write_list(const std::string& dir, const std::string& command) {
    ASSERT_EQ(std::system(("cd '" + dir + "' && " + command).c_str()), 0) << command;
}

RunResult run_in(const std::string& dir, const std::string& list) {
    RunOptions options;
    options.cwd = dir;
    return run_segmatch({"-m", "image.0*", "-v", list}, options);
}

// The verdict line, on both streams: "Verified:" only with every segment
// matching and nothing more found.
std::string verdict(int matched, int of, const std::string& more = "") {
    return (matched == of && more.empty() ? "Verified: " : "NOT VERIFIED: ") + std::to_string(matched) + " of " +
           std::to_string(of) + " segments match the hash log" + more + "\n";
}

// The report of a run against the list: its first line, the lines before
// the table, the segments and the final block, then the verdict.
std::string list_report(const std::string& head, const std::vector<Segment>& segments, const std::string& dir,
                        const std::string& verdict_line) {
    return text_stream(head + expected_report(segments, dir, "image", {}) + "\n" + verdict_line);
}

TEST(ChecksumLists, EveryListVerifiesEachSegmentByItsName) {
    const struct {
        const char* command;
        const char* algorithms;
    } cases[] = {
        {"md5sum image.0* > list", "md5"},
        {"md5sum -b image.0* > list", "md5"},
        {"md5sum image.004 image.003 image.002 image.001 > list", "md5"},
        {"md5sum --tag ./image.0* > list", "md5"},
        {"sha1sum --tag image.0* > list", "sha1"},
        {"sha256sum image.0* > list", "sha256"},
        {"sha256sum image.0* > list && md5sum image.00[12] >> list", "md5 sha256"},
    };
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = image_segments();
    lay_out(dir, segments);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        write_list(dir, c.command);
        RunResult run = run_in(dir, "list");
        EXPECT_EQ(run.out, list_report(std::string("\nHash log: checksum list, 4 files, ") + c.algorithms + "\n",
                                       segments, dir, verdict(4, 4)));
        EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments) + verdict(4, 4)));
        EXPECT_EQ(run.status, 0);
    }
    std::filesystem::remove_all(dir);
}

// A byte changed after the list was written: the segment that holds it is
// marked, whichever digest the list gives.
TEST(ChecksumLists, AChangedSegmentIsMarked) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = image_segments();
    lay_out(dir, segments);
    write_list(dir, "md5sum image.0* > list.md5 && sha256sum --tag image.0* > list.sha256");
    segments[2].data[70000] ^= 0x01;
    segments[2].mark = Mark::kMismatch;
    lay_out(dir, segments);
    for (const char* list : {"list.md5", "list.sha256"}) {
        SCOPED_TRACE(list);
        RunResult run = run_in(dir, list);
        std::string algorithm = std::string(list) == "list.md5" ? "md5" : "sha256";
        EXPECT_EQ(run.out, list_report("\nHash log: checksum list, 4 files, " + algorithm + "\n", segments, dir,
                                       verdict(3, 4, ", 1 MISMATCH")));
        EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments) + verdict(3, 4, ", 1 MISMATCH")));
        EXPECT_EQ(run.status, 3);
    }
    std::filesystem::remove_all(dir);
}

// Every line a list gives for a file is checked, and the segment matches
// only if all do: a SHA-256 line written before the damage and an MD5 line
// after it, or two MD5 lines of which the second is wrong. A third digest
// for one file cannot be checked in the same pass, and the run says so.
TEST(ChecksumLists, EveryLineForAFileIsChecked) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = image_segments();
    lay_out(dir, segments);
    write_list(dir, "sha256sum image.0* > list");
    segments[2].data[10] ^= 0x01;
    segments[2].mark = Mark::kMismatch;
    lay_out(dir, segments);
    write_list(dir, "md5sum image.0* >> list");
    RunResult run = run_in(dir, "list");
    EXPECT_EQ(run.out, list_report("\nHash log: checksum list, 4 files, md5 sha256\n", segments, dir,
                                   verdict(3, 4, ", 1 MISMATCH")));
    EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments) + verdict(3, 4, ", 1 MISMATCH")));
    EXPECT_EQ(run.status, 3);

    write_list(dir, "md5sum image.0* > list && echo '" + std::string(32, '0') + "  image.003' >> list");
    run = run_in(dir, "list");
    EXPECT_EQ(run.out, list_report("\nHash log: checksum list, 4 files, md5\n", segments, dir,
                                   verdict(3, 4, ", 1 MISMATCH")));
    EXPECT_EQ(run.status, 3);

    segments[2].mark = Mark::kNone;
    write_list(dir, "md5sum image.0* > list && sha256sum image.004 >> list && sha1sum image.004 >> list");
    run = run_in(dir, "list");
    std::string report = expected_report(segments, dir, "image", {});
    std::string line4 = segment_line("image.004", md5_of(segments[3].data));
    report.insert(report.find(line4) + line4.size(),
                  "\n" + shown_path(dir + "/image.004") + ": SHA-1 NOT CHECKED: ONE DIGEST BESIDES MD5 PER SEGMENT\n");
    EXPECT_EQ(run.out, text_stream("\nHash log: checksum list, 4 files, md5 sha1 sha256\n" + report + "\n" +
                                   verdict(4, 4, ", 1 NOT CHECKED")));
    EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments) + verdict(4, 4, ", 1 NOT CHECKED")));
    EXPECT_EQ(run.status, 2);
    std::filesystem::remove_all(dir);
}

// The list and the segments name different files: the image is not the one
// the list describes.
TEST(ChecksumLists, FilesOnOneSideOnlyAreNamedAndFailTheRun) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = image_segments();
    lay_out(dir, segments);
    write_list(dir, "md5sum image.0* > four && md5sum image.00[123] > three");

    std::filesystem::remove(dir + "/image.004");
    std::vector<Segment> three(segments.begin(), segments.begin() + 3);
    RunResult run = run_in(dir, "four");
    std::string missing = "\nSEGMENT MISSING: image.004\n";
    std::string report = expected_report(three, dir, "image", {});
    EXPECT_EQ(run.out, text_stream("\nHash log: checksum list, 4 files, md5\n" + missing + report + "\n" +
                                   verdict(3, 3, ", 1 SEGMENT MISSING")));
    EXPECT_EQ(mask_clock(run.err), text_stream(status_with(three, missing) + verdict(3, 3, ", 1 SEGMENT MISSING")));
    EXPECT_EQ(run.status, 3);

    lay_out(dir, segments);
    segments[3].mark = Mark::kNotInLog;
    run = run_in(dir, "three");
    std::string not_listed = "\nSEGMENT NOT IN LOG: image.004\n";
    report = expected_report(segments, dir, "image", {});
    EXPECT_EQ(run.out, text_stream("\nHash log: checksum list, 3 files, md5\n" + not_listed + report + "\n" +
                                   verdict(3, 4, ", 1 NOT IN HASHLOG")));
    EXPECT_EQ(mask_clock(run.err), text_stream(status_with(segments, not_listed) + verdict(3, 4, ", 1 NOT IN HASHLOG")));
    EXPECT_EQ(run.status, 3);
    std::filesystem::remove_all(dir);
}

// `md5sum image.dd` and `sha1sum image.dd` of the image before it was split
// (coreutils over the joined segments): the list's digests are the image's
// totals, checked against the final digests, and no segment is marked. A
// byte changed since makes every total a MISMATCH, and the run fails; a
// total of a digest the final block does not show gives the image's too.
TEST(ChecksumLists, AListOfTheWholeImageChecksItsTotals) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = image_segments();
    lay_out(dir, segments);
    write_file(dir + "/image.dd", joined(segments));
    write_list(dir, "md5sum image.dd > list && sha1sum image.dd >> list && "
                    "sha256sum --tag ./image.dd > list256 && md5sum ./image.dd >> list256 && rm image.dd");
    const ReferenceDigests clean = reference_digests_of(joined(segments));

    RunResult run = run_in(dir, "list");
    std::string verdict_line = "Verified: TOTAL MD5 MATCHES, TOTAL SHA-1 MATCHES\n";
    EXPECT_EQ(run.out, text_stream("\nHash log: checksum list, totals of image.dd, md5 sha1\n" +
                                   expected_report(segments, dir, "image", {}) + "\nTOTAL MD5 MATCHES HASHLOG\n" +
                                   "\nTOTAL SHA-1 MATCHES HASHLOG\n\n" + verdict_line));
    EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments) + verdict_line));
    EXPECT_EQ(run.status, 0);

    run = run_in(dir, "list256");
    verdict_line = "Verified: TOTAL MD5 MATCHES, TOTAL SHA-256 MATCHES\n";
    EXPECT_EQ(run.out, text_stream("\nHash log: checksum list, totals of ./image.dd, md5 sha256\n" +
                                   expected_report(segments, dir, "image", {}) + "\nTOTAL MD5 MATCHES HASHLOG\n" +
                                   "\nTOTAL SHA-256 MATCHES HASHLOG\n\n" + verdict_line));
    EXPECT_EQ(run.status, 0);

    segments[1].data[123456] ^= 0x80;
    lay_out(dir, segments);
    const ReferenceDigests damaged = reference_digests_of(joined(segments));
    run = run_in(dir, "list");
    verdict_line = "NOT VERIFIED: TOTAL MD5 MISMATCH, TOTAL SHA-1 MISMATCH\n";
    EXPECT_EQ(run.out, text_stream("\nHash log: checksum list, totals of image.dd, md5 sha1\n" +
                                   expected_report(segments, dir, "image", {}) + "\nTOTAL MD5 MISMATCH: HASHLOG HAS " +
                                   clean.md5 + "\n\nTOTAL SHA-1 MISMATCH: HASHLOG HAS " + clean.sha1 + "\n\n" +
                                   verdict_line));
    EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments) + verdict_line));
    EXPECT_EQ(run.status, 3);

    run = run_in(dir, "list256");
    verdict_line = "NOT VERIFIED: TOTAL MD5 MISMATCH, TOTAL SHA-256 MISMATCH\n";
    EXPECT_EQ(run.out, text_stream("\nHash log: checksum list, totals of ./image.dd, md5 sha256\n" +
                                   expected_report(segments, dir, "image", {}) + "\nTOTAL MD5 MISMATCH: HASHLOG HAS " +
                                   clean.md5 + "\n\nTOTAL SHA-256 MISMATCH: HASHLOG HAS " + clean.sha256 +
                                   ", IMAGE HAS " + damaged.sha256 + "\n\n" + verdict_line));
    EXPECT_EQ(run.status, 3);
    std::filesystem::remove_all(dir);
}

// A list of one file is a segment's list when the file is a segment, and
// two digests of one algorithm for the whole image vouch for nothing.
TEST(ChecksumLists, AOneFileListOfASegmentOrOfTwoValuesIsNoTotal) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = image_segments();
    lay_out(dir, segments);
    write_list(dir, "md5sum image.002 > one && md5sum image.002 image.003 > two");
    for (std::size_t i : {0u, 2u, 3u}) segments[i].mark = Mark::kNotInLog;
    RunResult run = run_in(dir, "one");
    std::string verdict_line = verdict(1, 4, ", 3 NOT IN HASHLOG");
    EXPECT_EQ(run.out, list_report("\nHash log: checksum list, 1 file, md5\n\nSEGMENT NOT IN LOG: image.001\n"
                                   "\nSEGMENT NOT IN LOG: image.003\n\nSEGMENT NOT IN LOG: image.004\n",
                                   segments, dir, verdict_line));
    EXPECT_EQ(run.status, 3);

    // image.002's digest and image.003's, both for image.dd.
    std::string two = read_text(dir + "/two");
    for (std::size_t at = two.find("image.00"); at != std::string::npos; at = two.find("image.00", at)) {
        two.replace(at, 9, "image.dd");
    }
    write_text(dir + "/two", two);
    for (Segment& segment : segments) segment.mark = Mark::kNone;
    run = run_in(dir, "two");
    verdict_line = "NOT VERIFIED: TOTAL MD5 NOT CHECKED\n";
    EXPECT_EQ(run.out, text_stream("\nHash log: checksum list, totals of image.dd, md5\n" +
                                   expected_report(segments, dir, "image", {}) +
                                   "\nTOTAL MD5 NOT CHECKED: HASHLOG GIVES TWO VALUES\n\n" + verdict_line));
    EXPECT_EQ(run.status, 2);
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// b2sum writes BLAKE2b-512 in md5sum's layout: 128 hex digits, which read
// as SHA-512. Every line then mismatches, and the run says what the list
// may be instead; a real SHA-512 list matches without the note.
TEST(ChecksumLists, Blake2ListIsSaidToBeOfAnotherAlgorithm) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = image_segments();
    lay_out(dir, segments);
    write_list(dir, "sha512sum image.0* > sha512.list && b2sum image.0* > b2.list");
    RunResult run = run_in(dir, "sha512.list");
    EXPECT_EQ(run.out, list_report("\nHash log: checksum list, 4 files, sha512\n", segments, dir, verdict(4, 4)));
    EXPECT_EQ(run.status, 0);

    for (Segment& s : segments) s.mark = Mark::kMismatch;
    const std::string note = "\nNOTE: no SHA-512 digest of the list matches; it may be of another 512-bit algorithm "
                             "(BLAKE2b, as b2sum writes)\n";
    const std::string bad = verdict(0, 4, ", 4 MISMATCH");
    run = run_in(dir, "b2.list");
    std::string report = list_report("\nHash log: checksum list, 4 files, sha512\n", segments, dir, bad);
    report.insert(report.find("FINAL MD5"), text_stream(note));
    EXPECT_EQ(run.out, report);
    EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments) + note + bad));
    EXPECT_EQ(run.status, 3);
    std::filesystem::remove_all(dir);
}

}  // namespace
