// The numbered pipe log's matcher and the recovery batch, through real
// files: every case writes a log, matches one segment and compares the batch
// byte for byte.
#include "verify/numbered_pipe.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/reference.h"
#include "verify/log_file.h"

using namespace std::string_literals;

namespace {

constexpr const char* kEmptyMd5 = "D41D8CD98F00B204E9800998ECF8427E";  // MD5 of no bytes
constexpr const char* kOtherMd5 = "0123456789ABCDEF0123456789ABCDEF";
const std::string kHash = "d41d8cd98f00b204e9800998ecf8427e";  // kEmptyMd5 as logs write it

// The bytes a batch holds for `text` written with "\n": the batch is a text file.
std::string batch_bytes(const std::string& text) {
#ifdef _WIN32
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? "\r\n"s : std::string(1, c);
    return crlf;
#else
    return text;
#endif
}

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, CloseFile>;

class HashLogFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = make_temp_dir();
        batch_path_ = dir_ + "/recover.bat";
    }
    void TearDown() override {
        streams_.clear();
        std::filesystem::remove_all(dir_);
    }

    // Writes `bytes` as a log and opens it the way the parser does ("rb").
    std::FILE* open_log(const std::string& bytes) {
        std::string path = dir_ + "/log" + std::to_string(streams_.size()) + ".txt";
        write_text(path, bytes);
        streams_.emplace_back(std::fopen(path.c_str(), "rb"));
        EXPECT_NE(streams_.back(), nullptr);
        return streams_.back().get();
    }

    RecoveryRequest recovery() const { return {true, batch_path_}; }
    bool batch_exists() const { return std::filesystem::exists(batch_path_); }
    std::string batch() const { return read_text(batch_path_); }

    std::string dir_;
    std::string batch_path_;
    std::vector<FilePtr> streams_;
};

// ---- one line of the log against one digest ---------------------------------

struct LineCase {
    const char* name;
    std::string log;
    std::int64_t segment;
    const char* digest;
    SegmentMatch expected;
    std::string batch;  // "" when no command may be written
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

const std::string kSixLines = "title\n\n3\n4 | x\n5 0 | 1 | ff\n6 0 | 1 | " + kHash + "\n";
const std::string kMismatchNoRange = "sectgrab -i  XX  -o recover.001  -b 0  -e 1\n";

const LineCase kLineCases[] = {
    // Line ends
    {"LineEndLf", "1 0 | 0 | " + kHash + "\n", 1, kEmptyMd5, SegmentMatch::kMatch, ""},
    {"LineEndCrLf", "1 0 | 0 | " + kHash + "\r\n", 1, kEmptyMd5, SegmentMatch::kMatch, ""},
    {"NoFinalLineEnd", "1 0 | 0 | " + kHash, 1, kEmptyMd5, SegmentMatch::kMatch, ""},
    {"LastLineWithoutLineEndAfterCrLf", "a\r\nb\n3 0 | 0 | " + kHash, 3, kEmptyMd5,
     SegmentMatch::kMatch, ""},
    // Letter case
    {"UpperCaseHash", "1 0 | 0 | D41D8CD98F00B204E9800998ECF8427E\n", 1, kEmptyMd5,
     SegmentMatch::kMatch, ""},
    {"MixedCaseHash", "1 0 | 0 | D41d8Cd98f00B204e9800998ECF8427e\n", 1, kEmptyMd5,
     SegmentMatch::kMatch, ""},
    {"MixedCaseDigest", "1 0 | 0 | D41D8CD98F00B204E9800998ECF8427E\n", 1,
     "d41d8cd98F00B204e9800998ecf8427e", SegmentMatch::kMatch, ""},
    // Anything but the exact hash is a mismatch
    {"TrailingBlank", "1 0 | 0 | " + kHash + " \n", 1, kEmptyMd5, SegmentMatch::kMismatch,
     kMismatchNoRange},
    {"TrailingComment", "1 0 | 0 | " + kHash + " # verified\n", 1, kEmptyMd5,
     SegmentMatch::kMismatch, kMismatchNoRange},
    {"MissingDigit", "a\nb\nc\n4 8 | 15 | d41d8cd98f00b204e9800998ecf8427\n", 4, kEmptyMd5,
     SegmentMatch::kMismatch, "sectgrab -i  XX  -o recover.004  -b 8  -e 16\n"},
    {"OtherDigest", "1 0 | 0 | " + kHash + "\n", 1, kOtherMd5, SegmentMatch::kMismatch,
     kMismatchNoRange},
    // The line of segment 7 in the imaging tool's layout
    {"SegmentSevenMatches", kSixLines + "7 12582912 | 14680063 | " + kHash + "\n", 7,
     kEmptyMd5, SegmentMatch::kMatch, ""},
    {"SegmentSevenMismatches", kSixLines + "7 12582912 | 14680063 | " + kHash + "\n", 7,
     kOtherMd5, SegmentMatch::kMismatch,
     "sectgrab -i  XX  -o recover.007  -b 12582912  -e 14680064\n"},
    // Where the hash field starts and ends
    {"PipeRightAfterNumber", "1 0 | 0 | ff\n2|" + kHash + "\n", 2, kEmptyMd5,
     SegmentMatch::kMismatch, "sectgrab -i  XX  -o recover.002  -b 0  -e 1\n"},
    {"LabelInsideField", "1 0 | 99 | MD5: " + kHash + "\n", 1, kEmptyMd5,
     SegmentMatch::kMismatch, "sectgrab -i  XX  -o recover.001  -b 0  -e 100\n"},
    {"NonHexLabelIsSkipped", "1 0 | 99 | sum: " + kHash + "\n", 1, kEmptyMd5,
     SegmentMatch::kMatch, ""},
    {"DigitsOnlyLine", "123\n", 1, kEmptyMd5, SegmentMatch::kMismatch, kMismatchNoRange},
    {"DigitsOnlyLineIsItsOwnHash", "12345678901234567890123456789012\n", 1,
     "12345678901234567890123456789012", SegmentMatch::kMatch, ""},
    {"NoPipeAfterNumber", "12 " + kHash + "\n", 1, kEmptyMd5, SegmentMatch::kMismatch,
     kMismatchNoRange},
    {"NoPipeNoNumber", kHash + "\n", 1, kEmptyMd5, SegmentMatch::kMismatch,
     "sectgrab -i  XX  -o recover.001  -b 41  -e 1\n"},
    {"PipeInFirstPositionOnly", "|" + kHash + "\n", 1, kEmptyMd5, SegmentMatch::kMismatch,
     kMismatchNoRange},
    {"PipeInFirstPositionAndLater", "|0 | " + kHash + "\n", 1, kEmptyMd5,
     SegmentMatch::kMatch, ""},
    {"TitleLineTakesLineOne", "Segment hashes\n1 0 | 9 | " + kHash + "\n", 1, kEmptyMd5,
     SegmentMatch::kMismatch, kMismatchNoRange},
    {"BlankLineCounts", "\n2 0 | 9 | " + kHash + "\n", 2, kEmptyMd5, SegmentMatch::kMatch, ""},
    {"BlankLineMismatches", "\r\n2 0 | 9 | " + kHash + "\n", 1, kEmptyMd5,
     SegmentMatch::kMismatch, kMismatchNoRange},
    // Begin and end of the range
    {"BeginAfterBlanksWithSign", "5\t -42 | 7 |\n", 1, kEmptyMd5, SegmentMatch::kMismatch,
     "sectgrab -i  XX  -o recover.001  -b -42  -e 8\n"},
    {"BeginWithPlusSign", "5 +15|16|ff\n", 1, kEmptyMd5, SegmentMatch::kMismatch,
     "sectgrab -i  XX  -o recover.001  -b 15  -e 17\n"},
    {"BeginNotANumber", "1 x10 | 20 | ff\n", 1, kEmptyMd5, SegmentMatch::kMismatch,
     "sectgrab -i  XX  -o recover.001  -b 0  -e 21\n"},
    {"EndFromFirstPipeAfterSeparator", "1 10 | abc 20 | 30 | ff\n", 1, kEmptyMd5,
     SegmentMatch::kMismatch, "sectgrab -i  XX  -o recover.001  -b 10  -e 21\n"},
    {"NoDigitAfterPipe", "1 10 |\n", 1, kEmptyMd5, SegmentMatch::kMismatch,
     "sectgrab -i  XX  -o recover.001  -b 10  -e 1\n"},
    {"BeyondThirtyTwoBits", "1 4294967296 | 4294967295 | ff\n", 1, kEmptyMd5,
     SegmentMatch::kMismatch, "sectgrab -i  XX  -o recover.001  -b 4294967296  -e 4294967296\n"},
    {"LargestSixtyFourBitEnd", "1 9223372036854775807 | 9223372036854775807 | ff\n", 1,
     kEmptyMd5, SegmentMatch::kMismatch,
     "sectgrab -i  XX  -o recover.001  -b 9223372036854775807  -e 9223372036854775808\n"},
    {"SaturatesBeyondSixtyFourBits", "1 -99999999999999999999 | 99999999999999999999 | ff\n", 1,
     kEmptyMd5, SegmentMatch::kMismatch,
     "sectgrab -i  XX  -o recover.001  -b -9223372036854775808  -e 9223372036854775808\n"},
    // Stray CR and NUL bytes
    {"CrInsideHashFieldEndsText", "1 0 | 0 | " + kHash + "\rjunk\n", 1, kEmptyMd5,
     SegmentMatch::kMatch, ""},
    {"CrAfterLastPipeHidesEnd", "1 5 |\r 9\n", 1, kEmptyMd5, SegmentMatch::kMismatch,
     "sectgrab -i  XX  -o recover.001  -b 5  -e 1\n"},
    {"LoneCrDoesNotEndLine", "1 0 | 0 | ff\r2 0 | 0 | " + kHash + "\n", 1, kEmptyMd5,
     SegmentMatch::kMatch, ""},
    {"LoneCrMakesNoSecondLine", "1 0 | 0 | ff\r2 0 | 0 | " + kHash + "\n", 2, kEmptyMd5,
     SegmentMatch::kNotInLog, ""},
    {"NulEndsHash", "1 0 | 0 | " + kHash + "\0 junk\n"s, 1, kEmptyMd5, SegmentMatch::kMatch, ""},
    {"NulHidesLaterPipes", "1 8 \0| 7 | "s + kHash + "\n", 1, kEmptyMd5,
     SegmentMatch::kMismatch, "sectgrab -i  XX  -o recover.001  -b 8  -e 1\n"},
    {"NulDoesNotShiftLines", "a\0b\n2 0 | 0 | "s + kHash + "\n", 2, kEmptyMd5,
     SegmentMatch::kMatch, ""},
    // No line for the segment: not verified, no command
    {"EmptyLog", "", 1, kEmptyMd5, SegmentMatch::kNotInLog, ""},
    {"PastLastLine", "1 0 | 0 | ff\n", 2, kEmptyMd5, SegmentMatch::kNotInLog, ""},
    {"FinalLineEndMakesNoExtraLine", "a\nb\n", 3, kEmptyMd5, SegmentMatch::kNotInLog, ""},
    {"BlankLastLineCounts", "a\nb\n\n", 3, kEmptyMd5, SegmentMatch::kMismatch,
     "sectgrab -i  XX  -o recover.003  -b 0  -e 1\n"},
};

class HashLogLines : public HashLogFiles, public ::testing::WithParamInterface<LineCase> {};

TEST_P(HashLogLines, MatchesAndWritesCommand) {
    const LineCase& c = GetParam();
    HashLog log(open_log(c.log));
    MatchOutcome outcome = match_segment_hash(log, c.segment, c.digest, recovery());
    EXPECT_EQ(outcome.match, c.expected);
    EXPECT_FALSE(outcome.batch_failed);
    EXPECT_EQ(batch_exists(), !c.batch.empty());
    EXPECT_EQ(batch(), batch_bytes(c.batch));
}

INSTANTIATE_TEST_SUITE_P(Table, HashLogLines, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- reading the log ----------------------------------------------------------

TEST_F(HashLogFiles, ReadsLinesInAnyOrderWithoutLineEnds) {
    std::FILE* stream = open_log("first\r\nsecond\n\nlast");
    std::fgetc(stream);  // wherever the stream stands, line 1 is the file's first line
    HashLog log(stream);
    std::string line;
    ASSERT_TRUE(log.read_line(4, line));
    EXPECT_EQ(line, "last");
    ASSERT_TRUE(log.read_line(2, line));
    EXPECT_EQ(line, "second");
    ASSERT_TRUE(log.read_line(1, line));
    EXPECT_EQ(line, "first");
    ASSERT_TRUE(log.read_line(3, line));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(log.read_line(4, line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(log.read_line(5, line));
    EXPECT_FALSE(log.read_line(0, line));
    EXPECT_FALSE(log.read_line(-1, line));
}

// The log is read on from the last line asked for: asking past its end,
// then for its last line, reads it again.
TEST_F(HashLogFiles, LastLineAfterAskingPastTheEnd) {
    HashLog log(open_log("first\nlast\n"));
    std::string line;
    EXPECT_FALSE(log.read_line(3, line));
    ASSERT_TRUE(log.read_line(2, line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(log.read_line(3, line));
    ASSERT_TRUE(log.read_line(2, line));
    EXPECT_EQ(line, "last");
}

TEST_F(HashLogFiles, UnreadableLogHasNoLines) {
    std::string path = dir_ + "/write-only.txt";
    write_text(path, "1 0 | 0 | " + kHash + "\n");
    FilePtr write_only(std::fopen(path.c_str(), "ab"));
    ASSERT_NE(write_only, nullptr);
    HashLog log(write_only.get());
    EXPECT_EQ(match_segment_hash(log, 1, kEmptyMd5, recovery()).match, SegmentMatch::kNotInLog);

    HashLog no_stream(nullptr);
    EXPECT_EQ(match_segment_hash(no_stream, 1, kEmptyMd5, recovery()).match,
              SegmentMatch::kNotInLog);
    EXPECT_FALSE(batch_exists());
}

TEST_F(HashLogFiles, MegabyteLinesAreReadWholeAndShiftNothing) {
    const std::string megabyte_blanks(1 << 20, ' ');
    const std::string megabyte_x(1 << 20, 'x');
    HashLog log(open_log("1 0 | 3 |" + megabyte_blanks + kHash + "\n" +  //
                         "2 0 | 0 | " + kHash + "\r\n" +                  //
                         megabyte_x + "\n" +                              //
                         "4 0 | 0 | " + kHash));
    const SegmentMatch expected[] = {SegmentMatch::kMatch, SegmentMatch::kMatch,
                                     SegmentMatch::kMismatch, SegmentMatch::kMatch,
                                     SegmentMatch::kNotInLog};
    for (std::int64_t k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(match_segment_hash(log, k, kEmptyMd5, recovery()).match, expected[k - 1]);
    }
    EXPECT_EQ(batch(), batch_bytes("sectgrab -i  XX  -o recover.003  -b 0  -e 1\n"));
}

// ---- whole runs -----------------------------------------------------------------

// One log line per segment in the imaging tool's layout: the segment's
// sector range and a lower-case hash made from its number.
std::string segment_hash(std::int64_t k) {
    char text[40];
    std::snprintf(text, sizeof text, "%032" PRIX64, static_cast<std::uint64_t>(k) * 2654435761u);
    return text;
}

std::string segment_log(std::int64_t segments) {
    std::string log;
    for (std::int64_t k = 1; k <= segments; ++k) {
        std::string hash = segment_hash(k);
        for (char& c : hash) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        log += std::to_string(k) + " " + std::to_string((k - 1) * 4096) + " | " +
               std::to_string(k * 4096 - 1) + " | " + hash + "\r\n";
    }
    return log;
}

TEST_F(HashLogFiles, RunLongerThanLogLeavesLastSegmentsUnverified) {
    HashLog log(open_log("1 0 | 9 | " + kHash + "\n2 10 | 19 | ff\n3 20 | 29 | " + kHash));
    const SegmentMatch expected[] = {SegmentMatch::kMatch, SegmentMatch::kMismatch,
                                     SegmentMatch::kMatch, SegmentMatch::kNotInLog,
                                     SegmentMatch::kNotInLog};
    for (std::int64_t k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        MatchOutcome outcome = match_segment_hash(log, k, kEmptyMd5, recovery());
        EXPECT_EQ(outcome.match, expected[k - 1]);
        EXPECT_FALSE(outcome.batch_failed);
    }
    EXPECT_EQ(batch(), batch_bytes("sectgrab -i  XX  -o recover.002  -b 10  -e 20\n"));
}

TEST_F(HashLogFiles, SecondRunAppendsBehindFirst) {
    write_text(batch_path_, batch_bytes("@echo off\n"));
    const std::string log_text = "1 0 | 9 | " + kHash + "\n2 10 | 19 | ff\n3 20 | 29 | " + kHash;
    HashLog first_run(open_log(log_text));
    for (std::int64_t k = 1; k <= 3; ++k) match_segment_hash(first_run, k, kEmptyMd5, recovery());
    HashLog second_run(open_log(log_text));
    for (std::int64_t k = 1; k <= 3; ++k) match_segment_hash(second_run, k, kOtherMd5, recovery());
    EXPECT_EQ(batch(), batch_bytes("@echo off\n"
                                   "sectgrab -i  XX  -o recover.002  -b 10  -e 20\n"
                                   "sectgrab -i  XX  -o recover.001  -b 0  -e 10\n"
                                   "sectgrab -i  XX  -o recover.002  -b 10  -e 20\n"
                                   "sectgrab -i  XX  -o recover.003  -b 20  -e 30\n"));
}

// 10,000 segments in order, as merge mode asks; a few are damaged, which
// also shows the output names below and past three digits.
TEST_F(HashLogFiles, TenThousandSegments) {
    HashLog log(open_log(segment_log(10000)));
    for (std::int64_t k = 1; k <= 10000; ++k) {
        bool damaged = k == 7 || k == 99 || k == 999 || k % 1000 == 0;
        std::string digest = damaged ? kOtherMd5 : segment_hash(k);
        MatchOutcome outcome = match_segment_hash(log, k, digest.c_str(), recovery());
        ASSERT_EQ(outcome.match, damaged ? SegmentMatch::kMismatch : SegmentMatch::kMatch) << k;
    }
    EXPECT_EQ(match_segment_hash(log, 10001, kEmptyMd5, recovery()).match,
              SegmentMatch::kNotInLog);
    EXPECT_EQ(batch(), batch_bytes("sectgrab -i  XX  -o recover.007  -b 24576  -e 28672\n"
                                   "sectgrab -i  XX  -o recover.099  -b 401408  -e 405504\n"
                                   "sectgrab -i  XX  -o recover.999  -b 4087808  -e 4091904\n"
                                   "sectgrab -i  XX  -o recover.1000  -b 4091904  -e 4096000\n"
                                   "sectgrab -i  XX  -o recover.2000  -b 8187904  -e 8192000\n"
                                   "sectgrab -i  XX  -o recover.3000  -b 12283904  -e 12288000\n"
                                   "sectgrab -i  XX  -o recover.4000  -b 16379904  -e 16384000\n"
                                   "sectgrab -i  XX  -o recover.5000  -b 20475904  -e 20480000\n"
                                   "sectgrab -i  XX  -o recover.6000  -b 24571904  -e 24576000\n"
                                   "sectgrab -i  XX  -o recover.7000  -b 28667904  -e 28672000\n"
                                   "sectgrab -i  XX  -o recover.8000  -b 32763904  -e 32768000\n"
                                   "sectgrab -i  XX  -o recover.9000  -b 36859904  -e 36864000\n"
                                   "sectgrab -i  XX  -o recover.10000  -b 40955904  -e 40960000\n"));
}

// ---- the batch file ------------------------------------------------------------

TEST_F(HashLogFiles, NoBatchWithoutRecovery) {
    HashLog log(open_log("1 0 | 9 | ff\n"));
    MatchOutcome outcome = match_segment_hash(log, 1, kEmptyMd5, RecoveryRequest{false, batch_path_});
    EXPECT_EQ(outcome.match, SegmentMatch::kMismatch);
    EXPECT_FALSE(outcome.batch_failed);
    EXPECT_FALSE(batch_exists());
}

TEST_F(HashLogFiles, BatchThatCannotBeWrittenIsReported) {
    std::vector<std::string> unwritable = {dir_ + "/missing/recover.bat", dir_};
    if (std::filesystem::exists("/dev/full")) unwritable.push_back("/dev/full");
    for (const std::string& name : unwritable) {
        SCOPED_TRACE(name);
        HashLog log(open_log("1 0 | 9 | ff\n2 0 | 9 | " + kHash + "\n"));
        MatchOutcome mismatch = match_segment_hash(log, 1, kEmptyMd5, RecoveryRequest{true, name});
        EXPECT_EQ(mismatch.match, SegmentMatch::kMismatch);
        EXPECT_TRUE(mismatch.batch_failed);
        MatchOutcome match = match_segment_hash(log, 2, kEmptyMd5, RecoveryRequest{true, name});
        EXPECT_EQ(match.match, SegmentMatch::kMatch);
        EXPECT_FALSE(match.batch_failed);
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing"));
}

}  // namespace
