// The window matcher on small logs against streams of segments read the
// way merge mode reads them: chunk by chunk, cut where the matcher says,
// with a stand-in window engine whose digest of bytes [begin, end) is made
// of those two numbers. A window therefore matches only when the engine
// was fed exactly its bytes, started at its first and finished at its last,
// and a segment's MD5 stands for a window only when the window is that
// segment. Each case gives the findings, the segments' verdicts in the
// order they settle, and the recovery batch.
#include "verify/window_matcher.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/reference.h"
#include "tests/unit/log_reader_testing.h"

namespace {

// The stand-in digest of bytes [begin, end): both numbers in hex, padded
// to the algorithm's length.
std::string digest_of(std::uint64_t begin, std::uint64_t end, HashAlgorithm algorithm = HashAlgorithm::kMd5) {
    char text[40];
    std::snprintf(text, sizeof text, "%016" PRIX64 "%016" PRIX64, begin, end);
    std::string digest = text;
    digest.resize(hex_length(algorithm), '0');
    return digest;
}

const std::string kWrong(32, 'f');

std::string dcfldd(std::uint64_t begin, std::uint64_t end, bool good = true) {
    return std::to_string(begin) + " - " + std::to_string(end) + ": " + (good ? digest_of(begin, end) : kWrong) + "\n";
}

// A dc3dd hlog piece of bytes [begin, end), numbered in 512-byte sectors
// the way dc3dd numbers them.
std::string dc3dd_piece(std::uint64_t begin, std::uint64_t end, bool good = true) {
    std::uint64_t last = end / 512 - 1;  // wraps for a piece under one sector, as dc3dd's does
    return "      " + (good ? digest_of(begin, end) : kWrong) + ", sectors " + std::to_string(begin / 512) + " - " +
           std::to_string(last) + "\n";
}

std::string dc3dd_hlog(const std::string& pieces) {
    return "\ndc3dd 7.2.646 started at 2026-01-01 00:00:00 +0000\ncompiled options:\n"
           "command line: dc3dd if=x hofs=image.000 ofsz=1000 hash=md5\n\ninput results for file `x':\n   " +
           std::string(32, '0') + " (md5)\n" + pieces;
}

// The segments are image.000, image.001, ...
std::string segment_name(std::size_t k) {
    char name[16];
    std::snprintf(name, sizeof name, "image.%03zu", k);
    return name;
}

// dc3dd's hlog of pieces of `piece` bytes over [0, length), numbered as
// dc3dd numbers them: every piece a whole number of sectors, so that the
// numbers drift from the bytes when `piece` is no multiple of 512; then the
// output section, which names each piece's file, image.000 and on. The
// pieces in `bad` have a wrong digest.
std::string dc3dd_named_pieces(std::uint64_t length, std::uint64_t piece, const std::set<std::uint64_t>& bad,
                               HashAlgorithm algorithm = HashAlgorithm::kMd5) {
    const std::string label = algorithm == HashAlgorithm::kMd5 ? "md5" : "sha256";
    const std::string total = std::string(hex_length(algorithm), '0') + " (" + label + ")\n";
    std::string input, output;
    for (std::uint64_t k = 0, begin = 0; begin < length; ++k, begin += piece) {
        std::uint64_t end = std::min(begin + piece, length);
        std::uint64_t first = k * (piece / 512);
        std::string hash = bad.contains(k) ? std::string(hex_length(algorithm), 'f') : digest_of(begin, end, algorithm);
        std::string line = hash + ", sectors " + std::to_string(first) + " - " +
                           std::to_string(first + (end - begin) / 512 - 1);
        input += "      " + line + "\n";
        output += "      [ok] " + line + ", `" + segment_name(k) + "'\n";
    }
    return "\ndc3dd 7.2.646 started at 2026-01-01 00:00:00 +0000\ncompiled options:\n"
           "command line: dc3dd if=x hofs=image.000 ofsz=" + std::to_string(piece) + " hash=" + label +
           "\n\ninput results for file `x':\n   " + total + input + "\noutput results for files `image.000':\n   [ok] " +
           total + output + "\ndc3dd completed at 2026-01-01 00:00:01 +0000\n";
}

struct Segment {
    std::uint64_t size;
    std::uint64_t listed;  // what the directory said
};

std::vector<Segment> sized(std::initializer_list<std::uint64_t> sizes) {
    std::vector<Segment> segments;
    for (std::uint64_t size : sizes) segments.push_back({size, size});
    return segments;
}

struct Outcome {
    std::vector<std::string> findings;
    std::vector<std::string> marks;  // "<segment> <verdict>" in the order they settle
    std::string batch;
    std::uint64_t engine_bytes = 0;  // bytes the window engine was fed
    std::vector<std::string> engine_faults;
    std::size_t most_findings_at_once = 0;  // held by the matcher before they were taken
};

const char* problem_name(WindowProblem problem) {
    switch (problem) {
        case WindowProblem::kOutOfOrder: return "out of order";
        case WindowProblem::kEmpty: return "empty";
        case WindowProblem::kConflicting: return "conflicting";
        case WindowProblem::kBoundsUnclear: return "bounds unclear";
        case WindowProblem::kSegmentChanged: return "segment changed";
    }
    return "";
}

std::string describe(const WindowFinding& f) {
    std::string range = " #" + std::to_string(f.position) + " " + std::to_string(f.begin) + "-" +
                        std::to_string(f.end) + " in " + std::to_string(f.segment);
    switch (f.kind) {
        case WindowFinding::Kind::kMismatch: return "mismatch" + range;
        case WindowFinding::Kind::kNotChecked: return std::string("not checked (") + problem_name(f.problem) + ")" + range;
        case WindowFinding::Kind::kPastEnd: return "past end" + range + " read " + std::to_string(f.stream_end);
        case WindowFinding::Kind::kBeyondEnd:
            return "beyond " + std::to_string(f.count) + range + " read " + std::to_string(f.stream_end);
    }
    return "";
}

std::string describe(const SegmentMark& m) {
    const char* verdict = m.match == SegmentMatch::kMatch      ? "match"
                          : m.match == SegmentMatch::kMismatch ? "mismatch"
                                                               : "not in log";
    return std::to_string(m.segment) + " " + verdict;
}

// The window engine as the matcher drives it.
class StandInEngine {
public:
    void take(const ChunkPlan& plan, std::uint64_t offset, std::uint64_t length, Outcome& outcome) {
        if (plan.start) {
            started_ = true;
            begin_ = offset;
            fed_to_ = offset;
            algorithm_ = plan.algorithm;
        }
        if (!plan.feed) return;
        if (!started_ || offset != fed_to_) outcome.engine_faults.push_back("fed out of place at " + std::to_string(offset));
        fed_to_ = offset + length;
        outcome.engine_bytes += length;
        if (plan.peek_at_limit && length == plan.limit) finished_.push_back(digest_of(begin_, fed_to_, algorithm_));
        if (plan.finish_at_limit && length == plan.limit) finished_.push_back(finish());
    }
    std::string finish() {
        started_ = false;
        return digest_of(begin_, fed_to_, algorithm_);
    }
    std::vector<std::string> take_finished() { return std::exchange(finished_, {}); }

private:
    bool started_ = false;
    std::uint64_t begin_ = 0;
    std::uint64_t fed_to_ = 0;
    HashAlgorithm algorithm_ = HashAlgorithm::kMd5;
    std::vector<std::string> finished_;
};

class WindowMatching : public ::testing::Test {
protected:
    void SetUp() override { dir_ = make_temp_dir(); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Reads `segments` as one stream against `log`, in chunks of at most
    // `chunk` bytes.
    Outcome check(const std::string& log, const std::vector<Segment>& segments, std::uint64_t chunk = 700) {
        std::string batch = dir_ + "/recover.bat";
        std::filesystem::remove(batch);
        // Read twice, as a run reads it: first for what it holds, then
        // beside the segments.
        MemoryLog first_lines(log);
        HashLogReader first_pass(first_lines.lines());
        Window window;
        bool any_window = first_pass.next_window(window);
        first_pass.read_to_end();
        bool totals_only = !any_window && !first_pass.totals()[algorithm_index(HashAlgorithm::kMd5)].hash.empty();
        MemoryLog lines(log);
        HashLogReader reader(lines.lines(), first_pass.kind(), first_pass.layout());

        std::vector<std::string> paths;
        for (std::size_t k = 0; k < segments.size(); ++k) paths.push_back(dir_ + "/" + segment_name(k));
        WindowMatcher matcher(reader, totals_only, RecoveryRequest{true, batch}, paths);
        StandInEngine engine;
        Outcome outcome;
        auto gather = [&] {
            std::vector<WindowFinding> findings = matcher.take_findings();
            outcome.most_findings_at_once = std::max(outcome.most_findings_at_once, findings.size());
            for (const WindowFinding& f : findings) outcome.findings.push_back(describe(f));
            for (const SegmentMark& m : matcher.take_marks()) outcome.marks.push_back(describe(m));
        };
        std::uint64_t offset = 0;
        for (const Segment& segment : segments) {
            std::uint64_t begin = offset;
            matcher.start_segment(offset, segment.listed);
            for (std::uint64_t left = segment.size;;) {
                ChunkPlan plan = matcher.plan(offset);
                if (matcher.findings_waiting()) gather();
                EXPECT_GT(plan.limit, 0u) << "at " << offset;
                std::uint64_t length = std::min({chunk, plan.limit, left});
                if (length == 0) break;
                engine.take(plan, offset, length, outcome);
                offset += length;
                left -= length;
            }
            bool finish_now = matcher.end_segment(offset, digest_of(begin, offset));
            for (const std::string& digest : engine.take_finished()) matcher.take_digest(digest);
            if (finish_now) matcher.take_digest(engine.finish());
            gather();
        }
        while (!matcher.end_stream(offset)) gather();
        gather();
        if (std::filesystem::exists(batch)) outcome.batch = read_text(batch);
        EXPECT_TRUE(outcome.engine_faults.empty()) << outcome.engine_faults.front();
        return outcome;
    }

    std::string dir_;
};

using Lines = std::vector<std::string>;

// A recovery command, its range in 512-byte sectors: the first that holds a
// byte of the window, and one past the last.
std::string command(int position, std::uint64_t begin, std::uint64_t end) {
    char text[128];
    std::snprintf(text, sizeof text, "sectgrab -i  XX  -o recover.%03d  -b %" PRIu64 "  -e %" PRIu64 "\n", position,
                  begin, end);
    return text;
}

// ---- windows against segments --------------------------------------------------------

TEST_F(WindowMatching, WindowsThatAreTheSegmentsTakeTheSegmentMd5) {
    Outcome o = check(dcfldd(0, 3000) + dcfldd(3000, 6000, false) + dcfldd(6000, 7000) + "\nTotal (md5): " +
                          std::string(32, '0') + "\n",
                      sized({3000, 3000, 1000}));
    EXPECT_EQ(o.findings, Lines{"mismatch #2 3000-6000 in 1"});
    EXPECT_EQ(o.marks, (Lines{"0 match", "1 mismatch", "2 match"}));
    EXPECT_EQ(o.batch, command(2, 5, 12));
    EXPECT_EQ(o.engine_bytes, 0u) << "no window engine for windows that are the segments";
}

TEST_F(WindowMatching, WindowsSmallerThanSegmentsAndNotOnTheirBounds) {
    std::string log;
    for (std::uint64_t b = 0; b < 7000; b += 1500) log += dcfldd(b, std::min<std::uint64_t>(b + 1500, 7000), b != 3000);
    Outcome o = check(log, sized({3000, 3000, 1000}));
    EXPECT_EQ(o.findings, Lines{"mismatch #3 3000-4500 in 1"});
    EXPECT_EQ(o.marks, (Lines{"0 match", "1 mismatch", "2 match"}));
    EXPECT_EQ(o.batch, command(3, 5, 9));
    EXPECT_EQ(o.engine_bytes, 6000u) << "the last window is the last segment";
}

// A window that ends in a later segment settles the earlier one there; a
// segment already known bad settles at its own end.
TEST_F(WindowMatching, WindowsAcrossSegmentBounds) {
    Outcome o = check(dcfldd(0, 4500, false) + dcfldd(4500, 7000), sized({3000, 3000, 1000}));
    EXPECT_EQ(o.findings, Lines{"mismatch #1 0-4500 in 0"});
    EXPECT_EQ(o.marks, (Lines{"0 mismatch", "1 mismatch", "2 match"}));
    o = check(dcfldd(0, 4500) + dcfldd(4500, 7000, false), sized({3000, 3000, 1000}));
    EXPECT_EQ(o.findings, Lines{"mismatch #2 4500-7000 in 1"});
    EXPECT_EQ(o.marks, (Lines{"0 match", "1 mismatch", "2 mismatch"}));
    EXPECT_EQ(o.batch, command(2, 8, 14));
}

TEST_F(WindowMatching, BytesInNoWindowAreNotInTheLogUnlessItHasTotalsOnly) {
    Outcome o = check(dcfldd(0, 3000) + dcfldd(6000, 6500), sized({3000, 3000, 1000}));
    EXPECT_EQ(o.findings, Lines{});
    EXPECT_EQ(o.marks, (Lines{"0 match", "1 not in log", "2 not in log"}));
    EXPECT_EQ(o.batch, "");

    o = check("Total (md5): " + std::string(32, '0') + "\n", sized({3000, 3000}));
    EXPECT_EQ(o.findings, Lines{});
    EXPECT_EQ(o.marks, (Lines{"0 match", "1 match"}));
}

// A window the stream does not reach whole is a mismatch named by its
// range; those it does not reach at all come out as one finding and one
// recovery command.
TEST_F(WindowMatching, WindowsPastTheEndOfTheStream) {
    Outcome o = check(dcfldd(0, 3000) + dcfldd(3000, 6000) + dcfldd(6000, 9000) + dcfldd(9000, 12000) +
                          dcfldd(12000, 12500),
                      sized({3000, 3000, 1000}));
    EXPECT_EQ(o.findings, (Lines{"past end #3 6000-9000 in 2 read 7000", "beyond 2 #4 9000-12500 in 2 read 7000"}));
    EXPECT_EQ(o.marks, (Lines{"0 match", "1 match", "2 mismatch"}));
    EXPECT_EQ(o.batch, command(3, 11, 18) + command(4, 17, 25));

    // A window that begins where the stream ends holds none of its bytes;
    // it lies past the end all the same, and the last segment, settled as a
    // match, is marked again.
    o = check(dcfldd(0, 3000) + dcfldd(3000, 6000) + dcfldd(6000, 7000), sized({3000, 3000}));
    EXPECT_EQ(o.findings, (Lines{"beyond 1 #3 6000-7000 in 1 read 6000"}));
    EXPECT_EQ(o.marks, (Lines{"0 match", "1 match", "1 mismatch"}));
    EXPECT_EQ(o.batch, command(3, 11, 14));
}

// dc3dd counts sectors: a piece whose bounds are not on sector bounds is
// pinned by the segment bound within the sector; a piece under one sector
// long, numbered up to sector -1, too.
TEST_F(WindowMatching, Dc3ddPiecesPinnedBySegmentBounds) {
    Outcome o = check(dc3dd_hlog(dc3dd_piece(0, 1000) + dc3dd_piece(1000, 2000, false) + dc3dd_piece(2000, 2300)),
                      sized({1000, 1000, 300}));
    EXPECT_EQ(o.findings, Lines{"mismatch #2 1000-2000 in 1"});
    EXPECT_EQ(o.marks, (Lines{"0 match", "1 mismatch", "2 match"}));
    EXPECT_EQ(o.engine_bytes, 0u);

    o = check(dc3dd_hlog(dc3dd_piece(0, 300)), sized({300}));
    EXPECT_EQ(o.findings, Lines{});
    EXPECT_EQ(o.marks, Lines{"0 match"});
}

// Pieces that are not the segments have no segment bound where dc3dd's
// sector numbers put them: they cannot be checked, and vouch for nothing.
TEST_F(WindowMatching, Dc3ddPiecesWithoutASegmentBoundAreNotChecked) {
    Outcome o = check(dc3dd_hlog(dc3dd_piece(0, 1000) + dc3dd_piece(1000, 2000) + dc3dd_piece(2000, 3000)),
                      sized({1500, 1500}));
    EXPECT_EQ(o.findings, (Lines{"not checked (bounds unclear) #1 0-1023 in 0",
                                 "not checked (bounds unclear) #2 512-2047 in 0",
                                 "not checked (bounds unclear) #3 1536-3071 in 1"}));
    EXPECT_EQ(o.marks, (Lines{"0 mismatch", "1 mismatch"}));
}

// "begin | end | hash" with the digest of bytes [begin, digest_end).
std::string pipe(std::uint64_t begin, std::uint64_t written_end, std::uint64_t digest_end, bool good = true) {
    return std::to_string(begin) + " | " + std::to_string(written_end) + " | " +
           (good ? digest_of(begin, digest_end) : kWrong) + "\n";
}

// Pipe lines over [0, end) in windows of `window` bytes, their ends written
// as the last byte (`inclusive`) or one past it, but for the window that
// begins at `missing`.
std::string pipe_log(std::uint64_t end, std::uint64_t window, bool inclusive, std::uint64_t missing = ~0ull) {
    std::string log;
    for (std::uint64_t b = 0; b < end; b += window) {
        std::uint64_t e = std::min(b + window, end);
        if (b != missing) log += pipe(b, inclusive ? e - 1 : e, e);
    }
    return log;
}

std::string dcfldd_log(std::uint64_t end, std::uint64_t window, std::uint64_t missing = ~0ull) {
    std::string log;
    for (std::uint64_t b = 0; b < end; b += window) {
        if (b != missing) log += dcfldd(b, std::min(b + window, end));
    }
    return log;
}

struct MatchCase {
    const char* name;
    std::string log;
    std::vector<Segment> segments;
    Lines findings;
    Lines marks;
    std::string batch;
};

void expect_cases(const std::vector<MatchCase>& cases, const std::function<Outcome(const MatchCase&)>& run) {
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = run(c);
        EXPECT_EQ(o.findings, c.findings);
        EXPECT_EQ(o.marks, c.marks);
        EXPECT_EQ(o.batch, c.batch);
    }
}

// A window missing from the log, in windows smaller than the chunks read:
// the bytes it held are in no window, whatever the layout, and the
// windows around it are checked as ever.
TEST_F(WindowMatching, WindowMissingFromTheLogLeavesItsBytesInNoWindow) {
    const Lines one_gap = {"0 not in log", "1 match"};
    const Lines first_gap = {"0 not in log", "1 match"};
    expect_cases(
        {
            {"dcfldd", dcfldd_log(2000, 200, 400), sized({1000, 1000}), {}, one_gap, ""},
            {"pipe, ends one past the last byte", pipe_log(2000, 200, false, 400), sized({1000, 1000}), {}, one_gap, ""},
            {"pipe, ends the last byte", pipe_log(2000, 200, true, 400), sized({1000, 1000}), {}, one_gap, ""},
            {"pipe, the gap after the first window", pipe_log(2000, 200, false, 200), sized({1000, 1000}), {},
             first_gap, ""},
            {"pipe, the gap in the second segment", pipe_log(2000, 200, true, 1200), sized({1000, 1000}), {},
             {"0 match", "1 not in log"}, ""},
        },
        [this](const MatchCase& c) { return check(c.log, c.segments); });
}

// Pieces of 1,000 bytes, which dc3dd counts as one sector each: its numbers
// soon hold no segment bound, but its output section names the segment
// each piece is.
TEST_F(WindowMatching, Dc3ddPiecesNamedByTheirFilesAreThoseSegments) {
    std::vector<Segment> segments(12, Segment{1000, 1000});
    Lines all_match;
    for (std::size_t k = 0; k < segments.size(); ++k) all_match.push_back(std::to_string(k) + " match");
    Outcome o = check(dc3dd_named_pieces(12000, 1000, {}), segments);
    EXPECT_EQ(o.findings, Lines{});
    EXPECT_EQ(o.marks, all_match);
    EXPECT_EQ(o.engine_bytes, 0u) << "MD5 pieces take the segments' own MD5";

    Lines ninth_bad = all_match;
    ninth_bad[9] = "9 mismatch";
    for (HashAlgorithm algorithm : {HashAlgorithm::kMd5, HashAlgorithm::kSha256}) {
        SCOPED_TRACE(algorithm_name(algorithm));
        o = check(dc3dd_named_pieces(12000, 1000, {9}, algorithm), segments);
        EXPECT_EQ(o.findings, Lines{"mismatch #10 9000-10000 in 9"});
        EXPECT_EQ(o.marks, ninth_bad);
        EXPECT_EQ(o.batch, command(10, 17, 20));
    }
    // The segment's file, not the piece's place, is what its name stands for.
    o = check(dc3dd_named_pieces(4000, 1000, {}), {{1000, 1000}, {900, 1000}, {1100, 1000}, {1000, 1000}});
    EXPECT_EQ(o.findings, (Lines{"mismatch #2 1000-1900 in 1", "mismatch #3 1900-3000 in 2"}));
}

// A pipe line's end is the last byte or one past it. Where the next window
// begins tells; the last window's end reads as the log's other ends do,
// whatever the stream holds after it; an end that nothing in the log
// pins is checked both ways, and either reading may match.
TEST_F(WindowMatching, PipeEndsReadFromTheLogOrBothWays) {
    expect_cases(
        {
            {"ends the last byte", pipe_log(2000, 500, true), sized({1000, 1000}), {}, {"0 match", "1 match"}, ""},
            {"ends one past it", pipe_log(2000, 500, false), sized({1000, 1000}), {}, {"0 match", "1 match"}, ""},
            {"a byte appended, ends one past the last byte", pipe_log(2000, 1500, false), sized({1000, 1001}), {},
             {"0 match", "1 not in log"}, ""},
            {"a byte appended, ends the last byte", pipe_log(2000, 1500, true), sized({1000, 1001}), {},
             {"0 match", "1 not in log"}, ""},
            {"the last segment gone", pipe_log(2500, 1500, false), sized({1000, 1000}),
             {"past end #2 1500-2500 in 1 read 2000"}, {"0 match", "1 mismatch"}, command(2, 2, 5)},
            {"one window, the longer reading", pipe(0, 2000, 2001), sized({2000, 1}), {}, {"0 match", "1 match"}, ""},
            {"one window, the shorter reading", pipe(0, 2000, 2000), sized({2000, 1}), {},
             {"0 match", "1 not in log"}, ""},
            {"one window, neither reading", pipe(0, 2000, 2001, false), sized({2000, 1}),
             {"mismatch #1 0-2001 in 0"}, {"0 mismatch", "1 mismatch"}, command(1, 0, 4)},
            {"the stream ends with the shorter reading", pipe(0, 2000, 2000), sized({2000}), {}, {"0 match"}, ""},
            {"the stream ends before the longer reading", pipe(0, 2000, 2001), sized({2000}),
             {"past end #1 0-2001 in 0 read 2000"}, {"0 mismatch"}, command(1, 0, 4)},
            {"read the shorter way the window is empty", pipe(0, 0, 1), sized({1}), {}, {"0 match"}, ""},
        },
        [this](const MatchCase& c) { return check(c.log, c.segments); });
}

// A log given twice over (appended to itself): the second copy's windows
// lie where the stream has been, and cannot be checked.
TEST_F(WindowMatching, RepeatedWindowsAreOutOfOrderNotPastTheEnd) {
    std::string log = dcfldd(0, 1000) + dcfldd(1000, 2000) + "\nTotal (md5): " + std::string(32, '0') + "\n";
    Outcome o = check(log + log, sized({1000, 1000}));
    EXPECT_EQ(o.findings, (Lines{"not checked (out of order) #3 0-1000 in 0",
                                 "not checked (out of order) #4 1000-2000 in 1"}));
    EXPECT_EQ(o.marks, (Lines{"0 mismatch", "1 mismatch"}));
    EXPECT_EQ(o.batch, command(3, 0, 2) + command(4, 1, 4));
}

// Many more windows repeated than findings are held at once: every one is
// said where it lies, and the findings are taken as they come.
TEST_F(WindowMatching, ALogRepeatedWholeIsSaidWindowByWindowInBoundedMemory) {
    const std::uint64_t windows = 3 * WindowMatcher::kMostFaultyAhead;
    std::string log = dcfldd_log(windows * 10, 10);
    Outcome o = check(log + log, sized({windows * 5, windows * 5}), 4096);
    std::size_t out_of_order = 0;
    for (const std::string& f : o.findings) out_of_order += f.starts_with("not checked (out of order)");
    EXPECT_EQ(out_of_order, windows);
    EXPECT_EQ(o.findings.size(), windows);
    EXPECT_EQ(o.findings.back(), "not checked (out of order) #" + std::to_string(2 * windows) + " " +
                                     std::to_string(windows * 10 - 10) + "-" + std::to_string(windows * 10) + " in 1");
    EXPECT_LE(o.most_findings_at_once, WindowMatcher::kMostFaultyAhead + 2);
    EXPECT_EQ(o.marks, (Lines{"0 match", "0 mismatch", "1 mismatch"}));
}

TEST_F(WindowMatching, FaultyWindowsAreNotCheckedAndMarkTheirSegments) {
    std::string conflicting = "4000 - 5000: " + digest_of(4000, 5000) + "\n4000 - 5000: " + kWrong + "\n";
    Outcome o = check(dcfldd(0, 1000) + dcfldd(1000, 2000) + dcfldd(500, 1500) + dcfldd(2000, 4000) + conflicting +
                          dcfldd(5000, 5000) + dcfldd(5000, 6000),
                      sized({2000, 2000, 2000}));
    EXPECT_EQ(o.findings, (Lines{"not checked (out of order) #3 500-1500 in 0",
                                 "not checked (conflicting) #5 4000-5000 in 2", "not checked (empty) #6 5000-5000 in 2"}));
    EXPECT_EQ(o.marks, (Lines{"0 mismatch", "1 match", "2 mismatch"}));
    EXPECT_EQ(o.batch, command(3, 0, 3) + command(5, 7, 10));
}

// A window taken to be a segment by its listed size cannot be checked
// when the segment is read at another size.
TEST_F(WindowMatching, SegmentReadAtAnotherSizeThanListed) {
    Outcome o = check(dcfldd(0, 3000) + dcfldd(3000, 4000), {{2500, 3000}, {1500, 1000}});
    EXPECT_EQ(o.findings, Lines{"not checked (segment changed) #1 0-3000 in 0"});
    EXPECT_EQ(o.marks, (Lines{"0 mismatch", "1 mismatch"}));
}

TEST_F(WindowMatching, WindowEngineTakesTheLogsAlgorithmMd5First) {
    auto line = [](std::uint64_t begin, std::uint64_t end, HashAlgorithm algorithm) {
        return std::to_string(begin) + " - " + std::to_string(end) + ": " + digest_of(begin, end, algorithm) + "\n";
    };
    Outcome o = check(line(0, 1500, HashAlgorithm::kSha256) + line(1500, 2000, HashAlgorithm::kSha512) +
                          line(1500, 2000, HashAlgorithm::kSha1),
                      sized({1000, 1000}));
    EXPECT_EQ(o.findings, Lines{});
    EXPECT_EQ(o.marks, (Lines{"0 match", "1 match"}));
    o = check(line(0, 1000, HashAlgorithm::kSha1) + "0 - 1000: " + kWrong + "\n", sized({1000}));
    EXPECT_EQ(o.findings, Lines{"mismatch #1 0-1000 in 0"}) << "MD5 decides when the log gives it";
}

}  // namespace
