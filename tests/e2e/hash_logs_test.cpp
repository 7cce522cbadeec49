// Merge mode against the logs that dcfldd and dc3dd really write (the
// fixtures of tests/fixtures/hash_logs, and logs the tools write at test
// time where they are installed): the report's first line, the bad windows
// and segments, the totals and the recovery batch, byte for byte. Every
// digest the report should show comes from Python's hashlib over the image.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "tests/e2e/merge_expected.h"

namespace {

using namespace merge_expected;

// The images of tests/fixtures/hash_logs/images.py.
struct Image {
    std::uint64_t length;
    std::uint32_t seed;
    std::int64_t flipped = -1;  // the byte whose lowest bit is flipped
};
const Image kClean{5 * 1024 * 1024 + 1536, 1};
const Image kFlipped{5 * 1024 * 1024 + 1536, 1, 3000000};
const Image kOdd{3000300, 3};
const Image kTiny{300, 4};

std::vector<std::uint8_t> bytes_of(const Image& image) {
    std::vector<std::uint8_t> bytes = pattern_bytes(image.length, image.seed);
    if (image.flipped >= 0) bytes[static_cast<std::size_t>(image.flipped)] ^= 1;
    return bytes;
}

std::string fixture(const std::string& name) {
    return std::string(SEGMATCH_SOURCE_DIR) + "/tests/fixtures/hash_logs/" + name;
}

constexpr std::uint64_t k2M = 2 * 1024 * 1024;
const std::vector<std::string> kAlgorithms = {"md5", "sha1", "sha256", "sha384", "sha512"};

std::string report_name(const std::string& algorithm) {
    if (algorithm == "md5") return "MD5";
    return "SHA-" + algorithm.substr(3);
}

// What a report holds besides the segment lines: lines after a segment's
// line, the status marks, the totals.
struct Extra {
    enum class Kind { kWindow, kMismatch, kNotInLog, kText };
    Kind kind;
    std::uint64_t begin = 0;      // kWindow: its bytes
    std::uint64_t end = 0;
    std::string algorithm;        // kWindow: the digest shown
    std::size_t segment = 0;      // kMismatch, kNotInLog; kWindow: where it begins
    std::string text;             // kText
};
Extra window(std::size_t segment, std::uint64_t begin, std::uint64_t end, const std::string& algorithm = "md5") {
    return {Extra::Kind::kWindow, begin, end, algorithm, segment, ""};
}
Extra mismatch(std::size_t segment) { return {Extra::Kind::kMismatch, 0, 0, "", segment, ""}; }
Extra not_in_log(std::size_t segment) { return {Extra::Kind::kNotInLog, 0, 0, "", segment, ""}; }
Extra text(const std::string& line) { return {Extra::Kind::kText, 0, 0, "", 0, line}; }

struct Expected {
    std::string header;                                // after "Hash log: "
    std::map<std::size_t, std::vector<Extra>> after;   // lines after segment k's line
    std::map<std::size_t, Mark> marks;                 // on the status table
    std::vector<std::string> totals;                   // "MD5 MATCHES HASHLOG", ...
    std::string batch;
    std::string top;            // lines after "Hash log: ...", and on the status stream before the table
    std::string before_totals;  // lines between the final block and the totals
    int status = 0;             // when the log and the image agree; any difference gives 3
    // Differences the segments' marks do not show, as the verdict counts
    // them after the marks (", 2 PAST THE END", ", 1 SEGMENT MISSING"), and
    // the lines of windows past the end, which the status stream repeats
    // before the verdict.
    std::string findings;
    std::string past_end_lines;
    std::string warnings;       // before the final block, and on the status stream before the table
};

class HashLogRuns : public ::testing::Test {
protected:
    void SetUp() override { dir_ = make_temp_dir(); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // One more byte at the end of the last segment.
    void append_byte() {
        segments_.back().data.push_back(0x5A);
        write_file(dir_ + "/" + segments_.back().name, segments_.back().data);
        std::vector<std::uint8_t> whole;
        for (const Segment& segment : segments_) whole.insert(whole.end(), segment.data.begin(), segment.data.end());
        write_file(dir_ + "/whole.bin", whole);
    }

    // Writes `image` whole (for Python) and as segments image.000, ... of
    // `segment_size` bytes; keeps its first `keep` bytes only.
    void lay_out(const Image& image, std::uint64_t segment_size, std::uint64_t keep = ~std::uint64_t{0}) {
        std::vector<std::uint8_t> bytes = bytes_of(image);
        if (keep < bytes.size()) bytes.resize(keep);
        write_file(dir_ + "/whole.bin", bytes);
        write_file(dir_ + "/logged.bin", bytes_of(logged_));
        for (const Segment& s : segments_) std::filesystem::remove(dir_ + "/" + s.name);
        segments_.clear();
        for (std::uint64_t at = 0, k = 0; at < bytes.size(); at += segment_size, ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "image.%03d", static_cast<int>(k) + first_number_);
            auto end = bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(at + segment_size, bytes.size()));
            segments_.push_back({name, std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at), end)});
            write_file(dir_ + "/" + name, segments_.back().data);
        }
    }

    RunResult run(const std::string& log, const std::vector<std::string>& options = {}) {
        RunOptions in_dir;
        in_dir.cwd = dir_;
        std::vector<std::string> args = {"-m", "image.*", "-v", log, "-r", "recover.bat"};
        args.insert(args.end(), options.begin(), options.end());
        return run_segmatch(args, in_dir);
    }

    // The report, status table and batch that `expected` describes, with
    // Python's digests.
    void expect_run(const RunResult& run, const Expected& expected, const Selection& selection = {}) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
        std::uint64_t length = 0;
        for (const Segment& s : segments_) {
            ranges.push_back({length, length + s.data.size()});
            length += s.data.size();
        }
        ranges.push_back({0, length});
        for (const auto& [k, extras] : expected.after) {
            for (const Extra& e : extras) {
                if (e.kind == Extra::Kind::kWindow) ranges.push_back({e.begin, e.end});
            }
        }
        auto digests = reference_digests_of_ranges(dir_ + "/whole.bin", kAlgorithms, ranges);
        auto logged = reference_digests_of_ranges(dir_ + "/logged.bin", kAlgorithms, {{0, logged_.length}});
        auto digest = [&](std::uint64_t begin, std::uint64_t end, const std::string& algorithm) {
            std::size_t a = static_cast<std::size_t>(std::find(kAlgorithms.begin(), kAlgorithms.end(), algorithm) -
                                                     kAlgorithms.begin());
            for (std::size_t i = 0; i < ranges.size(); ++i) {
                if (ranges[i] == std::make_pair(begin, end)) return digests[i][a];
            }
            return std::string("?");
        };
        auto path = [&](std::size_t k) { return shown_path(dir_ + "/" + segments_[k].name); };

        std::string report = "\nHash log: " + expected.header + "\n" + expected.top;
        std::vector<Segment> table = segments_;
        for (std::size_t k = 0; k < segments_.size(); ++k) {
            std::string md5 = digests[k][0];
            report += segment_line(segments_[k].name, md5);
            auto extras = expected.after.find(k);
            if (extras != expected.after.end()) {
                for (const Extra& e : extras->second) {
                    switch (e.kind) {
                        case Extra::Kind::kWindow:
                            report += std::string("\n") + path(e.segment) + ": window " + std::to_string(e.begin) + " - " +
                                      std::to_string(e.end) + ": " + digest(e.begin, e.end, e.algorithm) + " MISMATCH\n";
                            break;
                        case Extra::Kind::kMismatch: report += mark_line(path(e.segment), digests[e.segment][0], Mark::kMismatch); break;
                        case Extra::Kind::kNotInLog: report += mark_line(path(e.segment), digests[e.segment][0], Mark::kNotInLog); break;
                        case Extra::Kind::kText: report += e.text; break;
                    }
                }
            }
            auto mark = expected.marks.find(k);
            if (mark != expected.marks.end()) table[k].mark = mark->second;
        }
        const std::vector<std::string>& whole = digests[segments_.size()];
        ReferenceDigests final_digests{"", whole[0], whole[1], whole[2], whole[3], whole[4]};
        report += expected.warnings + final_block(final_digests, selection) + expected.before_totals;
        for (const std::string& total : expected.totals) {
            // After "HASHLOG HAS ": the log's total, the digest of the image
            // the log was written for; then the image's, where the final
            // block does not show it.
            std::string has;
            if (total.ends_with("HASHLOG HAS ")) {
                std::string name = total.substr(0, total.find(' '));
                for (std::size_t a = 0; a < kAlgorithms.size(); ++a) {
                    if (report_name(kAlgorithms[a]) != name) continue;
                    has = logged[0][a];
                    if (!shown(kAlgorithms[a], selection)) has += ", IMAGE HAS " + whole[a];
                }
            }
            report += "\nTOTAL " + total + has + "\n";
        }
        bool difference = false;
        std::string verdict = expected_verdict(expected, difference);
        report += "\n" + verdict;
        std::string status = expected_status(table) + expected.past_end_lines + verdict;
        status.insert(status.find(" files to process\n") + 18, expected.top + expected.warnings);
        EXPECT_EQ(run.out, text_stream(report));
        EXPECT_EQ(mask_clock(run.err), text_stream(status));
        EXPECT_EQ(read_text(dir_ + "/recover.bat"), text_stream(expected.batch));
        EXPECT_EQ(run.status, difference ? 3 : expected.status);
    }

    static bool shown(const std::string& algorithm, const Selection& selection) {
        return algorithm == "md5" || algorithm == "sha1" || (algorithm == "sha256" && selection.sha256) ||
               (algorithm == "sha384" && selection.sha384) || (algorithm == "sha512" && selection.sha512);
    }

    // The verdict line, on both streams: the segments' final marks as the
    // report shows them, the windows past the end, then the totals.
    // "Verified:" when every one of them passed; `difference` when one of
    // them found the image other than its log.
    std::string expected_verdict(const Expected& expected, bool& difference) const {
        std::string line;
        if (expected.header.find("totals only") == std::string::npos) {
            std::set<std::size_t> bad, missing;
            for (const auto& [k, extras] : expected.after) {
                for (const Extra& e : extras) {
                    if (e.kind == Extra::Kind::kMismatch) bad.insert(e.segment);
                    if (e.kind == Extra::Kind::kNotInLog) missing.insert(e.segment);
                }
            }
            std::size_t n = segments_.size();
            line += std::to_string(n - bad.size() - missing.size()) + " of " + std::to_string(n) +
                    (n == 1 ? " segment matches" : " segments match") + " the hash log";
            if (!bad.empty()) line += ", " + std::to_string(bad.size()) + " MISMATCH";
            if (!missing.empty()) line += ", " + std::to_string(missing.size()) + " NOT IN HASHLOG";
            difference = !bad.empty() || !missing.empty();
        }
        line += line.empty() && !expected.findings.empty() ? expected.findings.substr(2) : expected.findings;
        difference = difference || !expected.findings.empty();
        bool all_passed = !difference;
        for (const std::string& total : expected.totals) {
            // "MD5 MATCHES HASHLOG" -> "TOTAL MD5 MATCHES"
            std::string name = total.substr(0, total.find(' '));
            const char* outcome = total.find(" MATCHES") != std::string::npos    ? " MATCHES"
                                  : total.find(" MISMATCH") != std::string::npos ? " MISMATCH"
                                                                                 : " NOT CHECKED";
            line += (line.empty() ? "" : ", ") + std::string("TOTAL ") + name + outcome;
            difference = difference || std::string(outcome) == " MISMATCH";
            all_passed = all_passed && std::string(outcome) == " MATCHES";
        }
        return (all_passed ? "Verified: " : "NOT VERIFIED: ") + line + "\n";
    }

    std::string dir_;
    std::vector<Segment> segments_;
    Image logged_ = kClean;  // the image the log's totals are of
    int first_number_ = 0;   // of the segments' extensions
};

// A recovery command, its range in 512-byte sectors: the first that holds a
// byte of the window, and one past the last.
std::string command(int window, std::uint64_t first, std::uint64_t past_last) {
    return "sectgrab -i  XX  -o recover." + std::string(window < 10 ? "00" : window < 100 ? "0" : "") +
           std::to_string(window) + "  -b " + std::to_string(first) + "  -e " + std::to_string(past_last) + "\n";
}

constexpr std::uint64_t kSectors2M = k2M / 512;
constexpr std::uint64_t kCleanSectors = 10243;

// ---- a clean image: nothing marked, every total matches -------------------------------

struct CleanCase {
    const char* log;
    Image image;
    std::uint64_t segment_size;
    Selection selection;
    std::string header;
    std::vector<std::string> totals;
};

const Selection k256{false, true, false, false};
const Selection kSha2{false, true, true, true};
const std::vector<std::string> kMd5Sha1 = {"MD5 MATCHES HASHLOG", "SHA-1 MATCHES HASHLOG"};

const CleanCase kCleanCases[] = {
    {"dcfldd_md5_sha1_w2M.log", kClean, k2M, {}, "dcfldd, 3 windows, md5 sha1", kMd5Sha1},
    {"dcfldd_md5_sha1_w2M_crlf.log", kClean, k2M, {}, "dcfldd, 3 windows, md5 sha1", kMd5Sha1},
    {"dcfldd_all_w1M.log", kClean, k2M, kSha2, "dcfldd, 6 windows, md5 sha1 sha256 sha384 sha512",
     {"MD5 MATCHES HASHLOG", "SHA-1 MATCHES HASHLOG", "SHA-256 MATCHES HASHLOG", "SHA-384 MATCHES HASHLOG",
      "SHA-512 MATCHES HASHLOG"}},
    {"dcfldd_sha256_w3M.log", kClean, k2M, k256, "dcfldd, 2 windows, sha256", {"SHA-256 MATCHES HASHLOG"}},
    {"dcfldd_md5_w1500000.log", kClean, k2M, {}, "dcfldd, 4 windows, md5", {"MD5 MATCHES HASHLOG"}},
    {"dcfldd_md5_w100000.log", kClean, k2M, {}, "dcfldd, 53 windows, md5", {"MD5 MATCHES HASHLOG"}},
    {"dcfldd_md5_sha1_totals.log", kClean, k2M, {}, "dcfldd, totals only, md5 sha1", kMd5Sha1},
    {"dcfldd_md5_w1M_odd.log", kOdd, 1024 * 1024, {}, "dcfldd, 3 windows, md5", {"MD5 MATCHES HASHLOG"}},
    {"dcfldd_pipe_md5_w2M.log", kClean, k2M, {}, "pipe, 3 windows, md5", {"MD5 MATCHES HASHLOG"}},
    {"dcfldd_pipe_md5_w2M_crlf.log", kClean, k2M, {}, "pipe, 3 windows, md5", {"MD5 MATCHES HASHLOG"}},
    {"dcfldd_pipe_sha1_md5_w1M.log", kClean, k2M, {}, "pipe, 6 windows, md5 sha1", kMd5Sha1},
    {"dcfldd_pipe_md5_w2M_totalformat.log", kClean, k2M, {}, "pipe, 3 windows, md5", {"MD5 MATCHES HASHLOG"}},
    {"dc3dd_md5_sha1_2M.hlog", kClean, k2M, {}, "dc3dd, 3 pieces, md5 sha1", kMd5Sha1},
    {"dc3dd_md5_sha1_2M.mlog", kClean, k2M, {}, "dc3dd, 3 pieces, md5 sha1", kMd5Sha1},
    {"dc3dd_md5_sha1_2M_crlf.hlog", kClean, k2M, {}, "dc3dd, 3 pieces, md5 sha1", kMd5Sha1},
    {"dc3dd_md5_sha1_2M_crlf.mlog", kClean, k2M, {}, "dc3dd, 3 pieces, md5 sha1", kMd5Sha1},
    {"dc3dd_all_2M.hlog", kClean, k2M, {false, true, false, true}, "dc3dd, 3 pieces, md5 sha1 sha256 sha512",
     {"MD5 MATCHES HASHLOG", "SHA-1 MATCHES HASHLOG", "SHA-256 MATCHES HASHLOG", "SHA-512 MATCHES HASHLOG"}},
    {"dc3dd_sha256_2M.mlog", kClean, k2M, k256, "dc3dd, 3 pieces, sha256", {"SHA-256 MATCHES HASHLOG"}},
    {"dc3dd_md5_2M_ssz4096.hlog", kClean, k2M, {}, "dc3dd, 3 pieces, md5", {"MD5 MATCHES HASHLOG"}},
    {"dc3dd_md5_1000000_odd.hlog", kOdd, 1000000, {}, "dc3dd, 4 pieces, md5", {"MD5 MATCHES HASHLOG"}},
    {"dc3dd_md5_sha1_1000000_odd.log", kOdd, 1000000, {}, "dc3dd, 4 pieces, md5 sha1", kMd5Sha1},
    {"dc3dd_sha256_tiny.hlog", kTiny, k2M, k256, "dc3dd, 1 piece, sha256", {"SHA-256 MATCHES HASHLOG"}},
    // Pieces that dc3dd's sector numbers drift away from: its file names say
    // which segment each is.
    {"dc3dd_md5_100000_odd.hlog", kOdd, 100000, {}, "dc3dd, 31 pieces, md5", {"MD5 MATCHES HASHLOG"}},
    {"dc3dd_md5_100000_odd.mlog", kOdd, 100000, {}, "dc3dd, 31 pieces, md5", {"MD5 MATCHES HASHLOG"}},
    {"guymager_md5_sha256.info", kClean, k2M, k256, "Guymager, totals only, md5 sha256",
     {"MD5 MATCHES HASHLOG", "SHA-256 MATCHES HASHLOG"}},
    // dcfldd's windows kept from its standard error, progress text and all,
    // and totals in words of the user's own (as the pipe log above).
    {"dcfldd_stderr_md5_w1M.log", kClean, k2M, {}, "dcfldd, 6 windows, md5", {"MD5 MATCHES HASHLOG"}},
    {"dcfldd_stderr_md5_sha1_w1M.log", kClean, k2M, {}, "dcfldd, 6 windows, md5 sha1", kMd5Sha1},
    {"dcfldd_md5_sha1_w2M_totalwords.log", kClean, k2M, {}, "dcfldd, 3 windows, md5 sha1", kMd5Sha1},
    // libewf's logs and the .info ewfexport writes beside raw segments.
    {"ewfacquire_md5_sha1.log", kClean, k2M, {}, "libewf, totals only, md5 sha1", kMd5Sha1},
    {"ewfverify_md5_sha1.log", kClean, k2M, {}, "libewf, totals only, md5 sha1", kMd5Sha1},
    {"ewfexport_md5_sha1.log", kClean, k2M, {}, "libewf, totals only, md5 sha1", kMd5Sha1},
    {"ewfexport_exp.raw.info", kClean, k2M, {}, "libewf, totals only, md5 sha1", kMd5Sha1},
    // SHA-256 computed for the log's total, though not asked for.
    {"guymager_md5_sha256.info", kClean, k2M, {}, "Guymager, totals only, md5 sha256",
     {"MD5 MATCHES HASHLOG", "SHA-256 MATCHES HASHLOG"}},
};

TEST_F(HashLogRuns, CleanImageVerifiesWithEveryTotalMatching) {
    for (const CleanCase& c : kCleanCases) {
        SCOPED_TRACE(c.log);
        lay_out(c.image, c.segment_size);
        std::filesystem::remove(dir_ + "/recover.bat");
        Expected expected{c.header, {}, {}, c.totals, ""};
        expect_run(run(fixture(c.log), selection_args(c.selection)), expected, c.selection);
    }
}

// ---- one flipped byte, at 3,000,000 --------------------------------------------------------

// The segments are image.000 [0, 2 MiB), image.001 [2 MiB, 4 MiB) and
// image.002 [4 MiB, 5 MiB + 1536): the flipped byte is in image.001.
struct FlippedCase {
    const char* log;
    Selection selection;
    Expected expected;
};

const std::vector<std::string> kMd5Sha1Mismatch = {"MD5 MISMATCH: HASHLOG HAS ", "SHA-1 MISMATCH: HASHLOG HAS "};

const FlippedCase kFlippedCases[] = {
    // Windows that are the segments.
    {"dcfldd_md5_sha1_w2M.log", {},
     {"dcfldd, 3 windows, md5 sha1", {{1, {window(1, k2M, 2 * k2M), mismatch(1)}}}, {{1, Mark::kMismatch}},
      kMd5Sha1Mismatch, command(2, kSectors2M, 2 * kSectors2M)}},
    {"dcfldd_pipe_md5_w2M.log", {},
     {"pipe, 3 windows, md5", {{1, {window(1, k2M, 2 * k2M), mismatch(1)}}}, {{1, Mark::kMismatch}},
      {"MD5 MISMATCH: HASHLOG HAS "}, command(2, kSectors2M, 2 * kSectors2M)}},
    {"dc3dd_md5_sha1_2M.hlog", {},
     {"dc3dd, 3 pieces, md5 sha1", {{1, {window(1, k2M, 2 * k2M), mismatch(1)}}}, {{1, Mark::kMismatch}},
      kMd5Sha1Mismatch, command(2, kSectors2M, 2 * kSectors2M)}},
    {"dc3dd_md5_sha1_2M.mlog", {},
     {"dc3dd, 3 pieces, md5 sha1", {{1, {window(1, k2M, 2 * k2M), mismatch(1)}}}, {{1, Mark::kMismatch}},
      kMd5Sha1Mismatch, command(2, kSectors2M, 2 * kSectors2M)}},
    // SHA-256 pieces only: the window engine runs SHA-256, and the stream
    // SHA-256 for the total, asked for or not; the final block does not
    // show it, so the total's line does.
    {"dc3dd_sha256_2M.hlog", {},
     {"dc3dd, 3 pieces, sha256", {{1, {window(1, k2M, 2 * k2M, "sha256"), mismatch(1)}}}, {{1, Mark::kMismatch}},
      {"SHA-256 MISMATCH: HASHLOG HAS "}, command(2, kSectors2M, 2 * kSectors2M)}},
    // dcfldd's standard error: every window read through its progress text.
    {"dcfldd_stderr_md5_sha1_w1M.log", {},
     {"dcfldd, 6 windows, md5 sha1", {{1, {window(1, k2M, 3 * k2M / 2), mismatch(1)}}}, {{1, Mark::kMismatch}},
      kMd5Sha1Mismatch, command(3, kSectors2M, 3 * kSectors2M / 2)}},
    {"ewfexport_exp.raw.info", {},
     {"libewf, totals only, md5 sha1", {}, {}, kMd5Sha1Mismatch, ""}},
    // Windows smaller than the segments.
    {"dcfldd_all_w1M.log", kSha2,
     {"dcfldd, 6 windows, md5 sha1 sha256 sha384 sha512", {{1, {window(1, k2M, 3 * k2M / 2), mismatch(1)}}},
      {{1, Mark::kMismatch}},
      {"MD5 MISMATCH: HASHLOG HAS ", "SHA-1 MISMATCH: HASHLOG HAS ", "SHA-256 MISMATCH: HASHLOG HAS ",
       "SHA-384 MISMATCH: HASHLOG HAS ", "SHA-512 MISMATCH: HASHLOG HAS "},
      command(3, kSectors2M, 3 * kSectors2M / 2)}},
    // Windows larger than the segments and across their bounds: the window
    // that ends in image.001 marks image.000 there.
    {"dcfldd_sha256_w3M.log", k256,
     {"dcfldd, 2 windows, sha256", {{1, {window(0, 0, 3 * k2M / 2, "sha256"), mismatch(0), mismatch(1)}}},
      {{1, Mark::kMismatch}}, {"SHA-256 MISMATCH: HASHLOG HAS "}, command(1, 0, 3 * kSectors2M / 2)}},
    // Windows of 1,500,000 bytes, on no segment bound: the bad one ends in
    // image.002, which it also marks.
    {"dcfldd_md5_w1500000.log", {},
     {"dcfldd, 4 windows, md5", {{2, {window(1, 3000000, 4500000), mismatch(1), mismatch(2)}}},
      {{2, Mark::kMismatch}}, {"MD5 MISMATCH: HASHLOG HAS "}, command(3, 5859, 8790)}},
    // Fifty-three windows of 100,000 bytes, hashed sixteen at a time: the
    // bad one is the 31st, which starts at the flipped byte.
    {"dcfldd_md5_w100000.log", {},
     {"dcfldd, 53 windows, md5", {{1, {window(1, 3000000, 3100000), mismatch(1)}}}, {{1, Mark::kMismatch}},
      {"MD5 MISMATCH: HASHLOG HAS "}, command(31, 5859, 6055)}},
};

TEST_F(HashLogRuns, OneFlippedByteGivesTheBadWindowAndSegment) {
    lay_out(kFlipped, k2M);
    for (const FlippedCase& c : kFlippedCases) {
        SCOPED_TRACE(c.log);
        std::filesystem::remove(dir_ + "/recover.bat");
        expect_run(run(fixture(c.log), selection_args(c.selection)), c.expected, c.selection);
    }
}

// ---- logs of the whole image only: FTK Imager and Guymager ---------------------------------

// FTK Imager's log lists image.001 to image.003 and the image's length:
// segments missing or added are named, with the length the segments hold,
// and the run fails. No segment is marked and no recovery command written:
// the log gives no range.
TEST_F(HashLogRuns, FtkImagerLogChecksTotalsSegmentListAndLength) {
    const std::string log = fixture("ftk_image.001.txt");
    const std::string header = "FTK Imager, totals only, md5 sha1";
    first_number_ = 1;
    lay_out(kClean, k2M);
    expect_run(run(log), {header, {}, {}, kMd5Sha1, ""});

    // The log where FTK Imager leaves it, beside the segments: the pattern
    // matches it, and it is left out as the run's own file.
    const std::string beside = dir_ + "/image.001.txt";
    std::filesystem::copy_file(log, beside);
    RunResult run_beside = run("image.001.txt");
    EXPECT_TRUE(run_beside.err.starts_with(text_stream("\nLeft out " + shown_path(beside) + ": it is this run's hash log\n")))
        << run_beside.err;
    EXPECT_EQ(run_beside.out.find("SEGMENT"), std::string::npos) << run_beside.out;
    EXPECT_NE(run_beside.out.find(text_stream("\nTOTAL SHA-1 MATCHES HASHLOG\n")), std::string::npos) << run_beside.out;
    EXPECT_EQ(run_beside.status, 0);
    std::filesystem::remove(beside);

    lay_out(kFlipped, k2M);
    expect_run(run(log), {header, {}, {}, kMd5Sha1Mismatch, ""});

    lay_out(kClean, k2M, 2 * k2M);
    expect_run(run(log), {header, {}, {}, kMd5Sha1Mismatch, "", "\nSEGMENT MISSING: E:\\case2024-117\\image.003\n",
                          "\nLENGTH MISMATCH: log has 5,244,416 bytes, segments hold 4,194,304\n", 2,
                          ", 1 SEGMENT MISSING, 1 LENGTH MISMATCH"});

    lay_out(kClean, k2M);
    segments_.push_back({"image.004", pattern_bytes(1000, 9)});
    write_file(dir_ + "/image.004", segments_.back().data);
    std::vector<std::uint8_t> whole = bytes_of(kClean);
    whole.insert(whole.end(), segments_.back().data.begin(), segments_.back().data.end());
    write_file(dir_ + "/whole.bin", whole);
    // The short last segment of the image is no longer the last.
    expect_run(run(log), {header, {}, {}, kMd5Sha1Mismatch, "", "\nSEGMENT NOT IN LOG: image.004\n",
                          "\nLENGTH MISMATCH: log has 5,244,416 bytes, segments hold 5,245,416\n", 2,
                          ", 1 SEGMENT NOT IN LOG, 1 LENGTH MISMATCH", "",
                          "\nWARNING: image.003 holds 1,050,112 bytes, the segment before it 2,097,152 and the one "
                          "after it 1,000\n"});
}

TEST_F(HashLogRuns, GuymagerLogOfAnotherImageMismatchesItsTotalsOnly) {
    lay_out(kFlipped, k2M);
    expect_run(run(fixture("guymager_md5_sha256.info"), {"-256"}),
               {"Guymager, totals only, md5 sha256", {}, {}, {"MD5 MISMATCH: HASHLOG HAS ", "SHA-256 MISMATCH: HASHLOG HAS "},
                ""},
               k256);
}

// ---- logs that do not fit the image ------------------------------------------------------------

TEST_F(HashLogRuns, LogOfAnotherImageMismatchesEverywhere) {
    logged_ = Image{kClean.length, 2};
    lay_out(kClean, k2M);
    for (const char* log : {"dcfldd_md5_sha1_w2M_other.log", "dc3dd_md5_sha1_2M_other.hlog"}) {
        SCOPED_TRACE(log);
        std::filesystem::remove(dir_ + "/recover.bat");
        Expected expected{std::string(log).starts_with("dcfldd") ? "dcfldd, 3 windows, md5 sha1" : "dc3dd, 3 pieces, md5 sha1",
                          {{0, {window(0, 0, k2M), mismatch(0)}},
                           {1, {window(1, k2M, 2 * k2M), mismatch(1)}},
                           {2, {window(2, 2 * k2M, kClean.length), mismatch(2)}}},
                          {{0, Mark::kMismatch}, {1, Mark::kMismatch}, {2, Mark::kMismatch}},
                          kMd5Sha1Mismatch,
                          command(1, 0, kSectors2M) + command(2, kSectors2M, 2 * kSectors2M) + command(3, 2 * kSectors2M, kCleanSectors)};
        expect_run(run(fixture(log)), expected);
    }
}

// A log cut short while it was written: the segments past its last window
// are not in it, and the totals it lost are not checked.
TEST_F(HashLogRuns, TruncatedLogLeavesTheRestNotInTheLog) {
    lay_out(kClean, k2M);
    expect_run(run(fixture("dcfldd_md5_sha1_w2M_truncated.log")),
               {"dcfldd, 1 window, md5 sha1", {{1, {not_in_log(1)}}, {2, {not_in_log(2)}}},
                {{1, Mark::kNotInLog}, {2, Mark::kNotInLog}}, {}, ""});
    // dc3dd writes a total before its pieces.
    std::filesystem::remove(dir_ + "/recover.bat");
    expect_run(run(fixture("dc3dd_md5_sha1_2M_truncated.hlog")),
               {"dc3dd, 1 piece, md5", {{1, {not_in_log(1)}}, {2, {not_in_log(2)}}},
                {{1, Mark::kNotInLog}, {2, Mark::kNotInLog}}, {"MD5 MATCHES HASHLOG"}, ""});
}

// The image ends before the log does: the window it runs out in is a
// mismatch named by its range, the windows past its end are one line and
// one recovery command, and both are said on the status stream too.
TEST_F(HashLogRuns, ImageShorterThanTheLog) {
    lay_out(kClean, k2M, 3000000);
    const std::string past_end = std::string("\n") + shown_path(dir_ + "/image.001") +
                                 ": window 2097152 - 4194304: MISMATCH, PAST THE END (3000000 BYTES READ)\n" +
                                 "\nPAST THE END: 1 window of the hash log, bytes 4194304 - 5244416, lies past the "
                                 "3000000 bytes read\n";
    expect_run(run(fixture("dcfldd_md5_sha1_w2M.log")),
               {"dcfldd, 3 windows, md5 sha1", {{1, {text(past_end), mismatch(1)}}}, {{1, Mark::kMismatch}},
                kMd5Sha1Mismatch, command(2, kSectors2M, 2 * kSectors2M) + command(3, 2 * kSectors2M, kCleanSectors),
                "", "", 0, ", 2 PAST THE END", past_end});
}

// The last segment emptied, or gone, or cut where a window ends: the
// windows the image lacks lie past its end, and the last segment read is
// a MISMATCH. An empty segment that no window holds is NOT IN HASHLOG.
// dc3dd names its pieces' files: the piece of an emptied segment is its
// MISMATCH, and its recovery command takes the sectors the log gives.
TEST_F(HashLogRuns, ShortImageNeverVerifies) {
    auto beyond = [&](std::uint64_t begin, std::uint64_t end, std::uint64_t read) {
        return "\nPAST THE END: 1 window of the hash log, bytes " + std::to_string(begin) + " - " + std::to_string(end) +
               ", lies past the " + std::to_string(read) + " bytes read\n";
    };
    const std::string dcfldd = fixture("dcfldd_md5_sha1_w2M.log");
    const std::string dc3dd = fixture("dc3dd_md5_sha1_2M.hlog");
    const std::string dcfldd_beyond = beyond(2 * k2M, kClean.length, 2 * k2M);
    // dc3dd's last sector number leaves the end anywhere in that sector.
    const std::string dc3dd_beyond = beyond(2 * k2M, kCleanSectors * 512 + 511, 2 * k2M);
    const std::string gone = command(3, 2 * kSectors2M, kCleanSectors);
    const std::string dc3dd_gone = command(3, 2 * kSectors2M, kCleanSectors + 1);

    lay_out(kClean, k2M, 2 * k2M);  // image.002 gone
    expect_run(run(dcfldd), {"dcfldd, 3 windows, md5 sha1", {{1, {text(dcfldd_beyond), mismatch(1)}}},
                             {{1, Mark::kMismatch}}, kMd5Sha1Mismatch, gone, "", "", 0, ", 1 PAST THE END",
                             dcfldd_beyond});
    std::filesystem::remove(dir_ + "/recover.bat");
    expect_run(run(dc3dd), {"dc3dd, 3 pieces, md5 sha1", {{1, {text(dc3dd_beyond), mismatch(1)}}},
                            {{1, Mark::kMismatch}}, kMd5Sha1Mismatch, dc3dd_gone, "", "", 0, ", 1 PAST THE END",
                            dc3dd_beyond});

    segments_.push_back({"image.002", {}});  // image.002 emptied
    write_file(dir_ + "/image.002", {});
    std::filesystem::remove(dir_ + "/recover.bat");
    expect_run(run(dcfldd), {"dcfldd, 3 windows, md5 sha1", {{2, {text(dcfldd_beyond), mismatch(2)}}},
                             {{2, Mark::kMismatch}}, kMd5Sha1Mismatch, gone, "", "", 0, ", 1 PAST THE END",
                             dcfldd_beyond});
    std::filesystem::remove(dir_ + "/recover.bat");
    expect_run(run(dc3dd), {"dc3dd, 3 pieces, md5 sha1",
                            {{2, {text("\n" + shown_path(dir_ + "/image.002") + ": window 4194304 - 4194304: " +
                                       md5_of({}) + " MISMATCH\n"),
                                  mismatch(2)}}},
                            {{2, Mark::kMismatch}}, kMd5Sha1Mismatch, dc3dd_gone});

    lay_out(kClean, k2M);  // an empty image.003 that no log knows
    segments_.push_back({"image.003", {}});
    write_file(dir_ + "/image.003", {});
    for (const std::string& log : {dcfldd, dc3dd}) {
        SCOPED_TRACE(log);
        std::filesystem::remove(dir_ + "/recover.bat");
        expect_run(run(log), {log == dcfldd ? "dcfldd, 3 windows, md5 sha1" : "dc3dd, 3 pieces, md5 sha1",
                              {{3, {not_in_log(3)}}}, {{3, Mark::kNotInLog}}, kMd5Sha1, "", "", "", 0, "", "",
                              "\nWARNING: image.002 holds 1,050,112 bytes, the segment before it 2,097,152 and the "
                              "one after it 0\n"});
    }
}

// A segment that cannot be opened ends the stream there: nothing past it
// is checked, nor any total.
TEST_F(HashLogRuns, UnopenedSegmentLeavesTheTotalsUnchecked) {
    if (testing_windows_build()) GTEST_SKIP() << "no named pipes there";
    lay_out(kClean, k2M);
    std::filesystem::remove(dir_ + "/image.002");
    ASSERT_EQ(mkfifo((dir_ + "/image.002").c_str(), 0644), 0);
    RunResult result = run(fixture("dcfldd_md5_sha1_w2M.log"));
    auto stream = reference_digests_of_ranges(dir_ + "/whole.bin", {"md5", "sha1"}, {{0, 2 * k2M}});
    // The windows past the end are the segments not read: not a difference.
    const std::string verdict = "\nNOT VERIFIED: 2 of 3 segments match the hash log, 1 NOT READ, TOTALS NOT CHECKED\n";
    std::string path = dir_ + "/image.002";
    EXPECT_EQ(result.out, "\nHash log: dcfldd, 3 windows, md5 sha1\n" + segment_line("image.000", md5_of(segments_[0].data)) +
                              segment_line("image.001", md5_of(segments_[1].data)) + "\n" + path +
                              ": CAN'T OPEN (it is a named pipe)\n" +
                              "\nPAST THE END: 1 window of the hash log, bytes 4194304 - 5244416, lies past the 4194304 "
                              "bytes read\n" +
                              "\nINCOMPLETE: the final digests cover only the segments before " + path + "\n" +
                              final_block({"", stream[0][0], stream[0][1], "", "", ""}, {}) +
                              "\nTOTALS NOT CHECKED: not every byte of the image was read\n" + verdict);
    EXPECT_EQ(read_text(dir_ + "/recover.bat"), command(3, 2 * kSectors2M, kCleanSectors));
    EXPECT_TRUE(result.err.ends_with(verdict.substr(1))) << result.err;
    EXPECT_EQ(result.status, 2);
}

// ---- logs the tools write now ----------------------------------------------------------------

bool have(const char* tool) { return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0; }

// dcfldd with windows of 768 KiB over 1 MiB segments: windows inside,
// across and at the segments' bounds.
TEST_F(HashLogRuns, DcflddWritesTheLogNow) {
    if (!have("dcfldd")) GTEST_SKIP() << "no dcfldd";
    Image image{3 * 1024 * 1024 + 1000, 7};
    write_file(dir_ + "/source.img", bytes_of(image));
    std::string tool = "cd '" + dir_ + "' && dcfldd if=source.img split=1M of=image hash=md5,sha256 "
                       "hashwindow=786432 hashlog=now.log 2>/dev/null";
    ASSERT_EQ(std::system(tool.c_str()), 0);
    logged_ = image;
    image.flipped = 1800000;  // in image.001 and in the third window, [1572864, 2359296)
    lay_out(image, 1024 * 1024);
    expect_run(run("now.log"),
               {"dcfldd, 5 windows, md5 sha256",
                {{2, {window(1, 1572864, 2359296), mismatch(1), mismatch(2)}}},
                {{2, Mark::kMismatch}},
                {"MD5 MISMATCH: HASHLOG HAS ", "SHA-256 MISMATCH: HASHLOG HAS "},
                command(3, 3072, 4608)});
}

// dc3dd with pieces of 1,000,000 bytes, which dc3dd numbers in sectors
// that do not fall on the pieces' bounds.
TEST_F(HashLogRuns, Dc3ddWritesTheLogNow) {
    if (!have("dc3dd")) GTEST_SKIP() << "no dc3dd";
    Image image{3000300, 8};
    write_file(dir_ + "/source.img", bytes_of(image));
    std::string tool = "cd '" + dir_ + "' && dc3dd if=source.img hofs=image.000 ofsz=1000000 hash=md5 hash=sha1 "
                       "hlog=now.hlog >/dev/null 2>&1";
    ASSERT_EQ(std::system(tool.c_str()), 0);
    logged_ = image;
    image.flipped = 1500000;
    lay_out(image, 1000000);
    expect_run(run("now.hlog"),
               {"dc3dd, 4 pieces, md5 sha1", {{1, {window(1, 1000000, 2000000), mismatch(1)}}}, {{1, Mark::kMismatch}},
                kMd5Sha1Mismatch, command(2, 1953, 3907)});
}

// ---- logs that leave something out, or give it twice ---------------------------------------

// A pipe log as dcfldd writes it with hashformat="#window_start# |
// #window_end# | #hash#": by dcfldd where it is installed, else from
// Python's digests, line for line the same.
std::string pipe_log_of(const std::string& dir, const Image& image, std::uint64_t window) {
    write_file(dir + "/source.img", bytes_of(image));
    if (have("dcfldd")) {
        std::string tool = "cd '" + dir + "' && dcfldd if=source.img of=/dev/null hash=md5 hashwindow=" +
                           std::to_string(window) +
                           " hashformat='#window_start# | #window_end# | #hash#' hashlog=made.log 2>/dev/null";
        EXPECT_EQ(std::system(tool.c_str()), 0);
        return read_text(dir + "/made.log");
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    for (std::uint64_t b = 0; b < image.length; b += window) ranges.push_back({b, std::min(b + window, image.length)});
    ranges.push_back({0, image.length});
    auto md5 = reference_digests_of_ranges(dir + "/source.img", {"md5"}, ranges);
    std::string log;
    for (std::size_t k = 0; k + 1 < ranges.size(); ++k) {
        log += std::to_string(ranges[k].first) + " | " + std::to_string(ranges[k].second) + " | " + md5[k][0] + "\n";
    }
    return log + "\nTotal (md5): " + md5.back()[0] + "\n";
}

// The pipe log with each window line "begin | end | hash" written anew by
// `write`; the other lines as they are.
std::string rewritten(const std::string& log,
                      const std::function<std::string(const std::string&, std::uint64_t, const std::string&)>& write) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t lf; (lf = log.find('\n', at)) != std::string::npos; at = lf + 1) {
        std::string line = log.substr(at, lf - at);
        std::size_t bar = line.find(" | ");
        std::size_t second = bar == std::string::npos ? bar : line.find(" | ", bar + 3);
        if (second != std::string::npos) {
            line = write(line.substr(0, bar), std::stoull(line.substr(bar + 3, second - bar - 3)), line.substr(second + 3));
        }
        out += line + "\n";
    }
    return out;
}

// The ends written as the last byte.
std::string inclusive(const std::string& log) {
    return rewritten(log, [](const std::string& begin, std::uint64_t end, const std::string& hash) {
        return begin + " | " + std::to_string(end - 1) + " | " + hash;
    });
}

// dcfldd's default layout of the same windows.
std::string dcfldd_layout(const std::string& log) {
    return rewritten(log, [](const std::string& begin, std::uint64_t end, const std::string& hash) {
        return begin + " - " + std::to_string(end) + ": " + hash;
    });
}

std::string without_line(const std::string& log, std::size_t index) {
    std::size_t begin = 0;
    for (std::size_t k = 0; k < index; ++k) begin = log.find('\n', begin) + 1;
    return log.substr(0, begin) + log.substr(log.find('\n', begin) + 1);
}

// One window's line missing from a log of windows smaller than the chunks
// read: the segment that holds its bytes is NOT IN HASHLOG, in the pipe
// layout as in dcfldd's own, and the windows around it check as ever.
TEST_F(HashLogRuns, WindowMissingFromThePipeLogLeavesItsSegmentNotInTheLog) {
    Image image{300000, 11};
    logged_ = image;
    // Windows of 4 KiB, the third one's line left out; segments of 25 windows.
    std::string pipe = without_line(pipe_log_of(dir_, image, 4096), 2);
    lay_out(image, 102400);
    const std::pair<std::string, std::string> logs[] = {{"pipe", pipe}, {"dcfldd", dcfldd_layout(pipe)}};
    for (const auto& [kind, log] : logs) {
        SCOPED_TRACE(kind);
        write_text(dir_ + "/gap.log", log);
        std::filesystem::remove(dir_ + "/recover.bat");
        expect_run(run("gap.log"), {kind + ", 73 windows, md5", {{0, {not_in_log(0)}}}, {{0, Mark::kNotInLog}},
                                    {"MD5 MATCHES HASHLOG"}, ""});
    }
}

// The ends of a pipe log whose every window ends where the next begins are
// one past the last byte, the last window's too: a byte added after it is
// in no window, and a last segment gone leaves that window past the end.
// Written as the last byte, the same. An end nothing in the log tells is
// checked both ways.
TEST_F(HashLogRuns, PipeEndsReadTheWayTheLogWritesThem) {
    const Image image{7654321, 12};
    logged_ = image;
    const std::string exclusive = pipe_log_of(dir_, image, 1024 * 1024);
    const std::vector<std::string> mismatch_total = {"MD5 MISMATCH: HASHLOG HAS "};
    for (const std::string& log : {exclusive, inclusive(exclusive)}) {
        write_text(dir_ + "/pipe.log", log);
        lay_out(image, 1500000);
        append_byte();
        std::filesystem::remove(dir_ + "/recover.bat");
        expect_run(run("pipe.log"), {"pipe, 8 windows, md5", {{5, {not_in_log(5)}}}, {{5, Mark::kNotInLog}},
                                     mismatch_total, ""});
    }
    write_text(dir_ + "/pipe.log", exclusive);
    lay_out(image, 1500000, 7500000);
    std::filesystem::remove(dir_ + "/recover.bat");
    const std::string past_end =
        "\n" + shown_path(dir_ + "/image.004") + ": window 7340032 - 7654321: MISMATCH, PAST THE END (7500000 BYTES READ)\n";
    expect_run(run("pipe.log"), {"pipe, 8 windows, md5", {{4, {text(past_end), mismatch(4)}}}, {{4, Mark::kMismatch}},
                                 mismatch_total, command(8, 14336, 14950), "", "", 0, ", 1 PAST THE END", past_end});

    // One window over 200,000 bytes and one more: which end is meant, only
    // the digest can tell.
    const Image two_segments{200001, 13};
    logged_ = two_segments;
    lay_out(two_segments, 200000);
    auto md5 = reference_digests_of_ranges(dir_ + "/whole.bin", {"md5"}, {{0, 200001}});
    write_text(dir_ + "/one.log", "0 | 200000 | " + md5[0][0] + "\n");
    std::filesystem::remove(dir_ + "/recover.bat");
    expect_run(run("one.log"), {"pipe, 1 window, md5", {}, {}, {}, ""});
}

// A dcfldd log appended to itself: the second copy's windows lie where the
// stream has been, and are out of order, not past its end.
TEST_F(HashLogRuns, LogGivenTwiceIsOutOfOrderNotPastTheEnd) {
    lay_out(kClean, k2M);
    const std::string log = read_text(fixture("dcfldd_md5_sha1_w2M.log"));
    write_text(dir_ + "/twice.log", log + log);
    auto out_of_order = [&](std::size_t k, std::uint64_t begin, std::uint64_t end) {
        return text("\n" + shown_path(dir_ + "/" + segments_[k].name) + ": window " + std::to_string(begin) + " - " +
                    std::to_string(end) + ": NOT CHECKED (OUT OF ORDER IN HASHLOG)\n");
    };
    expect_run(run("twice.log"),
               {"dcfldd, 6 windows, md5 sha1",
                {{1, {out_of_order(0, 0, k2M), out_of_order(1, k2M, 2 * k2M), mismatch(0), mismatch(1)}},
                 {2, {out_of_order(2, 2 * k2M, kClean.length), mismatch(2)}}},
                {{1, Mark::kMismatch}, {2, Mark::kMismatch}},
                kMd5Sha1,
                command(4, 0, kSectors2M) + command(5, kSectors2M, 2 * kSectors2M) +
                    command(6, 2 * kSectors2M, kCleanSectors)});
}

// dc3dd with ofsz=1MB (1,000,000 bytes) counts each piece as 1,953 whole
// sectors, 64 bytes short: from the ninth piece on its numbers hold no
// segment bound. Its output section names each piece's file, which is the
// segment.
TEST_F(HashLogRuns, Dc3ddPiecesOfAnySizeAreTheSegmentsTheyName) {
    if (!have("dc3dd")) GTEST_SKIP() << "no dc3dd: its pieces of 1MB are checked on the fixture of 100000-byte pieces only";
    Image image{10500000, 14};
    write_file(dir_ + "/source.img", bytes_of(image));
    std::string tool = "cd '" + dir_ + "' && dc3dd if=source.img hofs=image.000 ofsz=1MB hash=md5 "
                       "hlog=now.hlog mlog=now.mlog >/dev/null 2>&1";
    ASSERT_EQ(std::system(tool.c_str()), 0);
    logged_ = image;
    for (const char* log : {"now.hlog", "now.mlog"}) {
        SCOPED_TRACE(log);
        image.flipped = -1;
        lay_out(image, 1000000);
        std::filesystem::remove(dir_ + "/recover.bat");
        expect_run(run(log), {"dc3dd, 11 pieces, md5", {}, {}, {"MD5 MATCHES HASHLOG"}, ""});
        image.flipped = 9500000;
        lay_out(image, 1000000);
        std::filesystem::remove(dir_ + "/recover.bat");
        expect_run(run(log), {"dc3dd, 11 pieces, md5", {{9, {window(9, 9000000, 10000000), mismatch(9)}}},
                              {{9, Mark::kMismatch}}, {"MD5 MISMATCH: HASHLOG HAS "}, command(10, 17578, 19532)});
    }
}

}  // namespace
