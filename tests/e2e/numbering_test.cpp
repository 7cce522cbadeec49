// Merge runs over folders where the matches are not the image: a file not
// numbered like the segments, a segment missing from the numbering, a hash
// log with lines for more segments than there are; and the line that ends
// the status stream of every run with a hash log.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include "tests/e2e/merge_expected.h"

namespace {

using namespace merge_expected;

std::string warning(const std::string& text) { return "\nWARNING: " + text + "\n"; }

// image.001 to image.<count>, each of its own bytes, all of one size (so
// that any of them may be the last once others are taken away).
std::vector<Segment> image_segments(int count) {
    std::vector<Segment> segments;
    for (int k = 1; k <= count; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "image.%03d", k);
        segments.push_back({name, pattern_bytes(2113, static_cast<std::uint32_t>(70 + k))});
    }
    return segments;
}

// The imaging tool's numbered pipe log of `segments`, one line each.
std::string pipe_log(const std::vector<Segment>& segments) {
    std::string log;
    std::size_t begin = 0;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        std::size_t end = begin + segments[k].data.size() - 1;
        log += std::to_string(k + 1) + " " + std::to_string(begin) + " | " + std::to_string(end) + " | " +
               md5_of(segments[k].data) + "\n";
        begin = end + 1;
    }
    return log;
}

// A hash log lying next to the segments: it is not the image, yet image.*
// takes it in. It keeps its place in the order, and is named.
TEST(Numbering, AFileNotNumberedLikeTheSegmentsIsNamedAndFailsTheRun) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = image_segments(3);
    segments.push_back({"image.log", std::vector<std::uint8_t>(40, 'x')});
    lay_out(dir, segments);
    RunResult run = run_segmatch({"-m", dir + "/image.*"});
    std::string said = warning("image.log is not numbered like the other segments");
    EXPECT_EQ(mask_clock(run.err), text_stream(status_with(segments, said)));
    EXPECT_EQ(run.out, text_stream(report_with(segments, dir, said)));
    EXPECT_EQ(run.status, 2);
}

// Two gaps, one of a single number and one of two: each is one line, which
// names the first number skipped.
TEST(Numbering, SkippedNumbersAreNamedAndFailTheRun) {
    std::string dir = make_temp_dir();
    std::vector<Segment> all = image_segments(7);
    std::vector<Segment> segments = {all[0], all[1], all[3], all[6]};
    lay_out(dir, segments);
    RunResult run = run_segmatch({"-m", dir + "/image.*"});
    std::string said = warning("image.003 is missing: the numbering jumps from .002 to .004") +
                       warning("image.005 is missing: the numbering jumps from .004 to .007");
    EXPECT_EQ(mask_clock(run.err), text_stream(status_with(segments, said)));
    EXPECT_EQ(run.out, text_stream(report_with(segments, dir, said)));
    EXPECT_EQ(run.status, 2);
}

// The last segment is gone: the numbering has no gap, but the log has a
// line for it, a segment missing. Blank lines at the log's end are no
// segment's.
TEST(Numbering, AHashLogLongerThanTheImageIsSaidOnceAndFailsTheRun) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = image_segments(4);
    std::string log = pipe_log(segments) + "\n\n";
    segments.pop_back();
    lay_out(dir, segments);
    write_text(dir + "/hashes.txt", log);
    RunResult run = run_segmatch({"-m", dir + "/image.*", "-v", dir + "/hashes.txt"});
    std::string said = warning("the hash log has 4 lines, the image 3 segments");
    EXPECT_EQ(mask_clock(run.err),
              text_stream(status_with(segments, said) +
                          "NOT VERIFIED: 3 of 3 segments match the hash log, 1 SEGMENT MISSING\n"));
    EXPECT_EQ(run.out, text_stream(report_with(segments, dir, said)));
    EXPECT_EQ(run.status, 3);
}

// image.003 deleted: image.004 meets line 3 of the log, mismatches, and
// gets a re-capture of the wrong range; the gap and the long log say why.
TEST(Numbering, AMissingSegmentIsNamedBesideTheMismatchItCauses) {
    std::string dir = make_temp_dir();
    std::vector<Segment> all = image_segments(4);
    std::string log = pipe_log(all);
    std::vector<Segment> segments = {all[0], all[1], all[3]};
    segments[2].mark = Mark::kMismatch;
    lay_out(dir, segments);
    write_text(dir + "/hashes.txt", log);
    RunOptions in_dir;
    in_dir.cwd = dir;
    RunResult run = run_segmatch({"-m", "image.*", "-v", "hashes.txt", "-r", "rb.bat"}, in_dir);
    std::string said = warning("image.003 is missing: the numbering jumps from .002 to .004") +
                       warning("the hash log has 4 lines, the image 3 segments");
    EXPECT_EQ(mask_clock(run.err),
              text_stream(status_with(segments, said) +
                          "NOT VERIFIED: 2 of 3 segments match the hash log, 1 MISMATCH, 1 SEGMENT MISSING\n"));
    EXPECT_EQ(run.out, text_stream(report_with(segments, dir, said)));
    EXPECT_EQ(read_text(dir + "/rb.bat"), text_stream("sectgrab -i  XX  -o recover.003  -b 4226  -e 6339\n"));
    EXPECT_EQ(run.status, 3);
}

// ---- the verdict ------------------------------------------------------------------

class Verdict : public ::testing::Test {
protected:
    void SetUp() override {
        dir = make_temp_dir();
        segments = image_segments(4);
        lay_out(dir, segments);
        in_dir.cwd = dir;
    }

    RunResult run_with_log(const std::string& log) {
        write_text(dir + "/hashes.txt", log);
        return run_segmatch({"-m", "image.*", "-v", "hashes.txt"}, in_dir);
    }

    std::string dir;
    std::vector<Segment> segments;
    RunOptions in_dir;
};

TEST_F(Verdict, EverySegmentMatching) {
    RunResult run = run_with_log(pipe_log(segments));
    EXPECT_EQ(mask_clock(run.err),
              text_stream(expected_status(segments) + "Verified: 4 of 4 segments match the hash log\n"));
    EXPECT_EQ(run.out, text_stream(expected_report(segments, dir, "image", {})));
    EXPECT_EQ(run.status, 0);
}

TEST_F(Verdict, MismatchesAndSegmentsPastTheLogAreCounted) {
    std::string log = pipe_log(segments);
    log = log.substr(0, log.find('\n', log.find('\n', log.find('\n') + 1) + 1));  // three lines
    log.replace(log.rfind('|') + 2, 32, std::string(32, '0'));
    segments[2].mark = Mark::kMismatch;
    segments[3].mark = Mark::kNotInLog;
    RunResult run = run_with_log(log);
    EXPECT_EQ(mask_clock(run.err),
              text_stream(expected_status(segments) +
                          "NOT VERIFIED: 2 of 4 segments match the hash log, 1 MISMATCH, 1 NOT IN HASHLOG\n"));
    EXPECT_EQ(run.out, text_stream(expected_report(segments, dir, "image", {})));
    EXPECT_EQ(run.status, 3);
}

// A log that could not be read verifies nothing, and the verdict says so.
TEST_F(Verdict, NothingVerifiedWithoutALog) {
    RunResult run = run_segmatch({"-m", "image.*", "-v", "absent.txt"}, in_dir);
    std::string not_verified =
        "NOT VERIFIED: can't open verify file " + shown_path(dir + "/absent.txt") + " (" + not_found_reason() + ")\n";
    EXPECT_EQ(mask_clock(run.err),
              text_stream("\n(" + not_found_reason() + ")\n" + expected_status(segments) + not_verified));
    std::string report = expected_report(segments, dir, "image", {});
    report.insert(report.find("FINAL MD5"), "\n" + not_verified);
    EXPECT_EQ(run.out, text_stream("\nCan't open verify file " + shown_path(dir + "/absent.txt") + report));
    EXPECT_EQ(run.status, 2);
}

// The run stops at a segment it cannot open: that one and those after it
// were not checked.
TEST_F(Verdict, SegmentsNotReadAreCounted) {
    if (testing_windows_build()) GTEST_SKIP() << "no named pipes among files";
    std::string fifo = dir + "/image.003";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    RunResult run = run_with_log(pipe_log(segments));
    std::string tail = "NOT VERIFIED: 2 of 4 segments match the hash log, 2 NOT READ\n";
    EXPECT_EQ(run.err.substr(run.err.size() - tail.size()), tail) << run.err;
    EXPECT_EQ(run.status, 2);
}

}  // namespace
