// The hash-log reader on logs written here: how it splits lines, which
// writer it sees in a log, what it makes of hostile logs (windows out of
// order, repeated with other digests, lines too long, junk), and a log of
// four million windows read in one pass with flat memory.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/sanitizer.h"
#include "tests/unit/log_reader_testing.h"
#include "verify/log_format.h"

using namespace std::string_literals;

namespace {

const std::string kMd5A = "d41d8cd98f00b204e9800998ecf8427e";
const std::string kMd5B = "0123456789abcdef0123456789abcdef";
const std::string kSha1A = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

// ASCII text as UTF-16 LE, after `mark`.
std::string utf16le(const std::string& mark, const std::string& ascii) {
    std::string out = mark;
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

// ---- lines ---------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    std::string bytes;
    std::size_t longest;
    std::vector<std::string> lines;
    std::uint64_t cut;
};

const SplitCase kSplitCases[] = {
    {"LfAndCrLf", "a\nb\r\nc\n", 64, {"a", "b", "c"}, 0},
    {"LastLineWithoutLf", "a\nlast", 64, {"a", "last"}, 0},
    // A lone CR ends a line as well (progress text on the console, kept
    // from standard error); CR LF stays one line end across any read.
    {"LoneCrEndsALine", "a\rb\nlast\r", 64, {"a", "b", "last"}, 0},
    {"CrAtTheEndEndsAnEmptyLine", "a\r\n\r", 64, {"a", ""}, 0},
    {"ProgressBeforeALine", "\r256 blocks (8Mb) written.0 - 1: ff\r\n\r\r\n", 64,
     {"", "256 blocks (8Mb) written.0 - 1: ff", "", ""}, 0},
    // The encodings Windows tools write: the mark dropped, UTF-16 as UTF-8.
    {"Utf8MarkDropped", "\xEF\xBB\xBF" "a\r\nb\n", 64, {"a", "b"}, 0},
    {"Utf16LeWithMark", "\xFF\xFE" "a\0\r\0\n\0\x14\x04\n\0"s, 64, {"a", "\xD0\x94"}, 0},
    {"Utf16BeWithMark", "\xFE\xFF" "\0a\0\n\0b"s, 64, {"a", "b"}, 0},
    {"Utf16LeWithoutMark", "a\0b\0\n\0c\0"s, 64, {"ab", "c"}, 0},
    {"Utf16BeWithoutMark", "\0a\0b\0\r\0\n\0c"s, 64, {"ab", "c"}, 0},
    {"Utf16SurrogatePair", "\xFF\xFE" "\x3D\xD8\xF7\xDC\n\0"s, 64, {"\xF0\x9F\x93\xB7"}, 0},
    // A line cut at the longest whose CR LF falls across two reads: one line end.
    {"CutLineEndingInCrLf", "abcdefgh\r\nij\n", 4, {"abcd", "ij"}, 1},
    {"CutLineWithCrLfAcrossReads", std::string(599, 'x') + "\r\nij\n", 4, {"xxxx", "ij"}, 1},
    {"Utf16HalfAPairAndOddByte", "\xFF\xFE" "\x3D\xD8x\0\n\0y"s, 64, {"\xEF\xBF\xBDx", "\xEF\xBF\xBD"}, 0},
    {"BlankLinesCount", "\n\r\n\n", 64, {"", "", ""}, 0},
    {"NoBytes", "", 64, {}, 0},
    {"NulBytesStay", "x\0y\n\0\n"s, 64, {"x\0y"s, "\0"s}, 0},
    {"LineOfExactlyLongest", "abcd\nefgh", 4, {"abcd", "efgh"}, 0},
    {"LineOfExactlyLongestWithCrLf", "abcd\r\nefgh\r\n", 4, {"abcd", "efgh"}, 0},
    {"LongerLineCutRestSkipped", "abcdefgh\r\nij\n", 4, {"abcd", "ij"}, 1},
    {"LongLastLineWithoutLf", "x\nabcdefghijk", 4, {"x", "abcd"}, 1},
    {"LongLineOverManyReads", std::string(100000, 'z') + "\nok\n", 10, {"zzzzzzzzzz", "ok"}, 1},
};

TEST(LineSplitting, GivesEachLineOnceWhateverTheReads) {
    for (const SplitCase& c : kSplitCases) {
        for (std::size_t read_size : {std::size_t{1}, std::size_t{3}, std::size_t{65536}}) {
            SCOPED_TRACE(std::string(c.name) + " read " + std::to_string(read_size));
            MemoryLog log(c.bytes, read_size, c.longest);
            std::vector<std::string> lines;
            std::string_view line;
            while (log.lines().next_line(line)) lines.emplace_back(line);
            EXPECT_EQ(lines, c.lines);
            EXPECT_EQ(log.lines().cut_lines(), c.cut);
            EXPECT_FALSE(log.lines().next_line(line));  // and stays at its end
        }
    }
}

// The numbered pipe log's line k is the k-th run of bytes before an LF, as
// a text-mode read takes it: there a lone CR stays in its line.
TEST(LineSplitting, LoneCrStaysWhereOnlyLfEndsALine) {
    std::string bytes = "a\rb\nlast\r";
    std::size_t at = 0;
    ByteLineSource source(
        [&](char* buffer, std::size_t size) {
            std::size_t n = std::min(size, bytes.size() - at);
            std::memcpy(buffer, bytes.data() + at, n);
            at += n;
            return n;
        },
        64, LineEnds::kLf);
    std::vector<std::string> lines;
    std::string_view line;
    while (source.next_line(line)) lines.emplace_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a\rb", "last\r"}));
}

// Lines with a code unit that is no character are counted and the first
// one named, for the run to say; the others are read as ever.
TEST(LineSplitting, UndecodableLinesAreCounted) {
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("ok\nbad\n")) utf16 += std::string{c, '\0'};
    utf16 += "\x00\xDC\n\0"s;  // a low surrogate alone: line 3
    for (char c : std::string("fine\n")) utf16 += std::string{c, '\0'};
    utf16 += "\x00\xD8"s;  // a high one at the very end: line 5
    MemoryLog log(utf16, 5);
    std::vector<std::string> lines;
    std::string_view line;
    while (log.lines().next_line(line)) lines.emplace_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"ok", "bad", "\xEF\xBF\xBD", "fine", "\xEF\xBF\xBD"}));
    EXPECT_EQ(log.lines().encoding(), TextEncoding::kUtf16Le);
    EXPECT_EQ(log.lines().undecodable_lines(), 2u);
    EXPECT_EQ(log.lines().first_undecodable_line(), 3u);
}

// ---- recognising the writer ----------------------------------------------------------

struct KindCase {
    const char* name;
    std::string log;
    LogKind kind;
};

const std::string kNumberedLine = "1 0 | 4095 | " + kMd5A + "\n";
const std::string kManyUnknownLines = [] {
    std::string text;
    for (int k = 0; k < 3000; ++k) text += "note " + std::to_string(k) + "\n";
    return text;
}();

const KindCase kKindCases[] = {
    // The numbered pipe log, and what the segment matcher's own tests feed it.
    {"Numbered", kNumberedLine, LogKind::kNumberedPipe},
    {"NumberedTabsNoBlankBeforeBar", "12\t34| 56 | ff\n", LogKind::kNumberedPipe},
    {"NumberedAfterTitleAndBlank", "title\n\n3\n4 | x\n5 0 | 1 | ff\n", LogKind::kNumberedPipe},
    {"NumberedLineAnywhereWins", "0 | 4096 | " + kMd5A + "\n0 - 4096: " + kMd5A + "\n" + kNumberedLine,
     LogKind::kNumberedPipe},
    {"LabelInHashField", "1 0 | 0 | MD5: " + kMd5A + "\n", LogKind::kNumberedPipe},
    {"SignedBegin", "5\t -42 | 7 |\n", LogKind::kNumberedPipe},
    {"BarRightAfterLineNumber", "2|" + kMd5A + "\n", LogKind::kNumberedPipe},
    // Nothing known but a "|": read as the numbered pipe log, as ever.
    {"PipeWithBadHashLength", "0 | 4096 | " + kMd5A + "0\n", LogKind::kNumberedPipe},
    // One line of each writer, after lines that show none.
    {"Pipe", "Hashes\n0 | 4096 | " + kMd5A + "\n", LogKind::kPipe},
    {"PipeCrLf", "0 | 4096 | " + kMd5A + "\r\n", LogKind::kPipe},
    {"Dcfldd", "0 - 4096: " + kSha1A + "\n", LogKind::kDcfldd},
    {"DcflddTotalsOnly", "\nTotal (sha1): " + kSha1A + "\n", LogKind::kDcfldd},
    {"Dc3ddBanner", "\ndc3dd 7.2.646 started at 2024-03-04 09:12:44 +0000\n", LogKind::kDc3dd},
    {"Dc3ddPiece", "      " + kMd5A + ", sectors 0 - 7\n", LogKind::kDc3dd},
    {"FtkWindows1252", "Created By AccessData\xae FTK\xae Imager 4.2.0.13 \r\n", LogKind::kFtkImager},
    {"FtkUtf8", "Created By AccessData\xc2\xae FTK\xc2\xae Imager 4.7.1.2\n", LogKind::kFtkImager},
    {"FtkChecksumOnly", "[Computed Hashes]\r\n MD5 checksum:    " + kMd5A + "\r\n", LogKind::kFtkImager},
    {"GuymagerBanner", "GUYMAGER ACQUISITION INFO FILE\n", LogKind::kGuymager},
    {"GuymagerHashLine", "Device size : 512\nSHA1 hash                  : --\n", LogKind::kGuymager},
    {"GnuText", kMd5A + "  image.001\n", LogKind::kChecksumList},
    {"GnuBinary", kSha1A + " *image.001\n", LogKind::kChecksumList},
    {"BsdTag", "SHA1 (image.001) = " + kSha1A + "\n", LogKind::kChecksumList},
    {"OpenSslStyle", "MD5(image.001)= " + kMd5A + "\n", LogKind::kChecksumList},
    {"Sfv", "; made by rhash\nimage.001 1A2B3C4D\n", LogKind::kChecksumList},
    {"BsdCrc32", "CRC32 (image.001) = 1a2b3c4d\n", LogKind::kChecksumList},
    {"DcflddProgressBeforeWindow", "\r256 blocks (8Mb) written.0 - 4096: " + kMd5A + "\n", LogKind::kDcfldd},
    {"LibewfLog", "MD5 hash calculated over data:\t\t" + kMd5A + "\n", LogKind::kLibewf},
    {"LibewfNotComputed", "SHA1 hash stored in file:\t\tN/A\n", LogKind::kLibewf},
    {"LibewfInfo", "<information_values>\n</information_values>\n\n<integrity_hash_values>\n", LogKind::kLibewf},
    {"Certutil", "MD5 hash of image.001:\r\n" + kMd5A + "\r\n", LogKind::kCertutil},
    {"CertutilOld", "SHA1 hash of file image.001:\r\n", LogKind::kCertutil},
    {"GetFileHashTable", "\r\nAlgorithm       Hash     Path\r\n", LogKind::kGetFileHash},
    {"GetFileHashList", "\r\nAlgorithm : SHA256\r\n", LogKind::kGetFileHash},
    {"GetFileHashCsv", "\"Algorithm\",\"Hash\",\"Path\"\r\n", LogKind::kGetFileHash},
    {"TotalInWords", "md5 total: " + kMd5A + "\n", LogKind::kTotalLine},
    {"TotalNoteByHand", "SHA-1 of the image = " + kSha1A + "\n", LogKind::kTotalLine},
    {"PipeLineInUtf16", utf16le("\xFF\xFE", "0 | 4096 | " + kMd5A + "\r\n"), LogKind::kPipe},
    {"ChecksumListInUtf16", utf16le("", kMd5A + "  image.001\r\n"), LogKind::kChecksumList},
    {"Hashdeep", "%%%% HASHDEEP-1.0\n%%%% size,md5,filename\n", LogKind::kHashdeep},
};

TEST(Recognition, KindFromTheLogsLines) {
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_log(c.log).kind, c.kind);
    }
}

// No line that any kind of log holds, no line number and no "|" in the
// lines looked at: no log at all, which the run refuses by name.
TEST(Recognition, TextOfNoKindIsNoLog) {
    const std::pair<const char*, std::string> cases[] = {
        {"Empty", ""},
        {"PlainText", "hello\nworld\n"},
        {"BinaryJunk", "\x7f" "ELF\x02\x01\x01\0\0\0\n\xff\xfe\x00\x01"s},
        {"WriterPastLookAhead", kManyUnknownLines + "0 - 4096: " + kMd5A + "\n"},
        {"TwoAlgorithmsOneDigest", "md5 or sha1: " + kMd5A + "\n"},
        {"TotalWithARange", "md5 of 0 - 4096: " + kMd5A + "\n"},
        {"Blake2Digest", std::string(128, 'a') + "\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(read_log(text).recognised);
    }
    EXPECT_TRUE(read_log(kNumberedLine).recognised);
}

TEST(Recognition, SampleImageLogOfTheDemoIsNumbered) {
    std::ifstream in(std::string(SEGMATCH_SOURCE_DIR) + "/examples/image_hashes.log", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(read_log(text).kind, LogKind::kNumberedPipe);
}

// The lines a plain split at LF gives, as the segment matcher reads them.
std::vector<std::string> split_at_lf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
        std::string line = text.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = lf + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Every line of a numbered pipe log comes out once, in order, those looked
// at for recognising it included, and nothing else comes out.
TEST(Recognition, NumberedPipeLogGivesAllItsLines) {
    for (const KindCase& c : kKindCases) {
        if (c.kind != LogKind::kNumberedPipe) continue;
        SCOPED_TRACE(c.name);
        ReadLog log = read_log(c.log, 7);
        EXPECT_EQ(log.lines, split_at_lf(c.log));
        EXPECT_TRUE(log.windows.empty());
        EXPECT_TRUE(log.files.empty());
        for (const Total& total : log.totals) EXPECT_EQ(total.hash, "");
    }
}

// ---- hostile and damaged window logs ----------------------------------------------------

struct ExpectedWindow {
    std::uint64_t begin;
    std::uint64_t end;
    WindowFault fault;
};

struct WindowCase {
    const char* name;
    std::string log;
    std::vector<ExpectedWindow> windows;
    std::uint64_t unknown_lines;
};

std::string dcfldd(std::uint64_t begin, std::uint64_t end, const std::string& hash) {
    return std::to_string(begin) + " - " + std::to_string(end) + ": " + hash + "\n";
}

constexpr auto kNone = WindowFault::kNone;
constexpr auto kOutOfOrder = WindowFault::kOutOfOrder;
constexpr auto kEmpty = WindowFault::kEmpty;
constexpr auto kConflicting = WindowFault::kConflicting;

const WindowCase kWindowCases[] = {
    {"InOrderWithGapsAndAlgorithmsInAnyOrder",
     dcfldd(0, 10, kMd5A) + dcfldd(0, 10, kSha1A) + dcfldd(20, 30, kSha1A) + dcfldd(20, 30, kMd5A),
     {{0, 10, kNone}, {20, 30, kNone}}, 0},
    {"SameDigestTwiceIsOneWindow", dcfldd(0, 10, kMd5A) + dcfldd(0, 10, kMd5A), {{0, 10, kNone}}, 0},
    {"TwoDigestsOfOneAlgorithmConflict", dcfldd(0, 10, kMd5A) + dcfldd(0, 10, kMd5B) + dcfldd(10, 20, kMd5A),
     {{0, 10, kConflicting}, {10, 20, kNone}}, 0},
    {"GoingBack", dcfldd(0, 10, kMd5A) + dcfldd(20, 30, kMd5A) + dcfldd(10, 20, kMd5A) + dcfldd(30, 40, kMd5A),
     {{0, 10, kNone}, {20, 30, kNone}, {10, 20, kOutOfOrder}, {30, 40, kNone}}, 0},
    {"Overlapping", dcfldd(0, 10, kMd5A) + dcfldd(5, 15, kMd5A), {{0, 10, kNone}, {5, 15, kOutOfOrder}}, 0},
    {"RangeRepeatedLaterWithOtherDigest", dcfldd(0, 10, kMd5A) + dcfldd(10, 20, kMd5A) + dcfldd(0, 10, kMd5B),
     {{0, 10, kNone}, {10, 20, kNone}, {0, 10, kOutOfOrder}}, 0},
    // A huge first window leaves nothing after it checkable (and runs past
    // any stream).
    {"HugeWindowFirst", dcfldd(0, ~0ull, kMd5A) + dcfldd(0, 10, kMd5A) + dcfldd(10, 20, kMd5A),
     {{0, ~0ull, kNone}, {0, 10, kOutOfOrder}, {10, 20, kOutOfOrder}}, 0},
    {"EmptyAndReversed", dcfldd(10, 10, kMd5A) + dcfldd(30, 20, kMd5A) + dcfldd(40, 50, kMd5A),
     {{10, 10, kEmpty}, {30, 20, kEmpty}, {40, 50, kNone}}, 0},
    // Lines that are no window lines shift nothing and vouch for nothing.
    {"JunkBetweenWindows",
     dcfldd(0, 10, kMd5A) + "\x01\x02\xff garbage\n" + "10 - 20: " + kMd5A.substr(0, 31) + "\n" +
         "10 - 20: " + kMd5A + " trailing\n" + "99999999999999999999 - 5: " + kMd5A + "\n" + dcfldd(10, 20, kMd5B),
     {{0, 10, kNone}, {10, 20, kNone}}, 4},
    {"OverlongLineIsNoWindow",
     dcfldd(0, 10, kMd5A) + "10 - 20: " + kMd5A + std::string(kLongestRecordLine, ' ') + "\n" + dcfldd(20, 30, kMd5A),
     {{0, 10, kNone}, {20, 30, kNone}}, 1},
};

TEST(HostileWindows, FaultsAreMarkedAndJunkSkipped) {
    for (const WindowCase& c : kWindowCases) {
        SCOPED_TRACE(c.name);
        ReadLog log = read_log(c.log, 5);
        EXPECT_EQ(log.kind, LogKind::kDcfldd);
        ASSERT_EQ(log.windows.size(), c.windows.size());
        for (std::size_t k = 0; k < c.windows.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(log.windows[k].begin, (Place{c.windows[k].begin, c.windows[k].begin}));
            EXPECT_EQ(log.windows[k].end, (Place{c.windows[k].end, c.windows[k].end}));
            EXPECT_EQ(log.windows[k].fault, c.windows[k].fault);
        }
        EXPECT_EQ(log.unknown_lines, c.unknown_lines);
    }
}

// A pipe line's end is the last byte or one past it: the next window's
// begin tells, else the log's other windows do, else both readings stand
// (two_ends). The log is read twice, as a run reads it, so that a window
// before any that tells takes what the whole log shows.
struct PipeEndCase {
    const char* name;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> lines;  // begin, end as written
    std::vector<Place> ends;                                      // as read
    std::vector<bool> two_ends;
};

const PipeEndCase kPipeEndCases[] = {
    {"LastByte", {{0, 79}, {80, 159}}, {{80, 80}, {160, 160}}, {false, false}},
    {"OnePastTheLastByte", {{0, 80}, {80, 160}}, {{80, 80}, {160, 160}}, {false, false}},
    {"GapsReadAsTheOtherEnds", {{0, 100}, {200, 300}, {300, 400}, {500, 600}},
     {{100, 100}, {300, 300}, {400, 400}, {600, 600}}, {false, false, false, false}},
    {"OneWindowNothingTells", {{0, 200000}}, {{200000, 200001}}, {true}},
    {"EndsWrittenBothWays", {{0, 99}, {100, 200}, {200, 300}, {400, 500}},
     {{100, 100}, {200, 200}, {300, 301}, {500, 501}}, {false, false, true, true}},
    {"EmptyReadTheShorterWay", {{5, 5}}, {{6, 6}}, {false}},
};

TEST(HostileWindows, PipeEndsReadFromTheLog) {
    for (const PipeEndCase& c : kPipeEndCases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (const auto& [begin, end] : c.lines) text += std::to_string(begin) + " | " + std::to_string(end) + " | " + kMd5A + "\n";
        ReadLog log = read_log(text);
        EXPECT_EQ(log.kind, LogKind::kPipe);
        ASSERT_EQ(log.windows.size(), c.ends.size());
        for (std::size_t k = 0; k < c.ends.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(log.windows[k].begin, (Place{c.lines[k].first, c.lines[k].first}));
            EXPECT_EQ(log.windows[k].end, c.ends[k]);
            EXPECT_EQ(log.windows[k].two_ends, c.two_ends[k]);
            EXPECT_EQ(log.windows[k].fault, kNone);
        }
    }
}

// dc3dd's output section names each piece's file; its lines are the
// windows only when it names every piece the input section gives.
TEST(HostileWindows, Dc3ddPiecesNamedOnlyWhenEveryOneIs) {
    const std::string head = "\ndc3dd 7.2.646 started at 2024-03-04 09:12:44 +0000\ninput results for file `x':\n   " +
                             kMd5A + " (md5)\n      " + kMd5A + ", sectors 0 - 1952\n      " + kMd5B +
                             ", sectors 1953 - 3905\n\noutput results for files `image.000':\n   [ok] " + kMd5A +
                             " (md5)\n      [ok] " + kMd5A + ", sectors 0 - 1952, `/cases/image.000'\n";
    const std::string second = "      [ok] " + kMd5B + ", sectors 1953 - 3905, `/cases/image.001'\n";
    ReadLog named = read_log(head + second);
    ASSERT_EQ(named.windows.size(), 2u);
    EXPECT_EQ(named.windows[0].name, "/cases/image.000");
    EXPECT_EQ(named.windows[1].name, "/cases/image.001");
    EXPECT_EQ(named.windows[1].begin, (Place{1953 * 512, 1953 * 512 + 511}));
    EXPECT_EQ(named.windows[1].hash(HashAlgorithm::kMd5), kMd5B);

    for (const std::string& log : {head, head + second + second}) {
        ReadLog unnamed = read_log(log);
        ASSERT_EQ(unnamed.windows.size(), 2u);
        EXPECT_EQ(unnamed.windows[0].name, "");
        EXPECT_EQ(unnamed.windows[1].name, "");
        EXPECT_EQ(unnamed.windows[1].hash(HashAlgorithm::kMd5), kMd5B);
    }
}

// ---- totals given twice ------------------------------------------------------------------

struct TotalCase {
    const char* name;
    std::string log;
    LogKind kind;
    bool conflicting;
};

const std::string kDc3ddHead = "\ndc3dd 7.2.646 started at 2024-03-04 09:12:44 +0000\ninput results for file `x':\n";

const TotalCase kTotalCases[] = {
    {"DcflddSameTwice", "Total (md5): " + kMd5A + "\nTotal (md5): " + kMd5A, LogKind::kDcfldd, false},
    {"DcflddDiffers", "Total (md5): " + kMd5A + "\nTotal (md5): " + kMd5B, LogKind::kDcfldd, true},
    {"Dc3ddOutputRepeats", kDc3ddHead + "   " + kMd5A + " (md5)\n" + "output results for files `y':\n" +
                               "   [ok] " + kMd5A + " (md5)\n",
     LogKind::kDc3dd, false},
    {"Dc3ddOutputDiffers", kDc3ddHead + "   " + kMd5A + " (md5)\n" + "output results for files `y':\n" +
                               "   [ok] " + kMd5B + " (md5)\n",
     LogKind::kDc3dd, true},
    {"Dc3ddFinalLineDiffers", kDc3ddHead + "   " + kMd5A + " (md5)\n" + "       " + kMd5B +
                                  "| (FINAL: md5)  |            0|            7 \n",
     LogKind::kDc3dd, true},
    {"FtkVerificationDiffers", "[Computed Hashes]\r\n MD5 checksum:    " + kMd5A + "\r\n\r\n" +
                                   "Image Verification Results:\r\n MD5 checksum:    " + kMd5B + " : verified\r\n",
     LogKind::kFtkImager, true},
    {"GuymagerVerifiedImageDiffers", "GUYMAGER ACQUISITION INFO FILE\nMD5 hash                   : " + kMd5A +
                                         "\nMD5 hash verified image    : " + kMd5B + "\n",
     LogKind::kGuymager, true},
    // The source read again says nothing about the image.
    {"GuymagerVerifiedSourceDiffers", "GUYMAGER ACQUISITION INFO FILE\nMD5 hash                   : " + kMd5A +
                                          "\nMD5 hash verified source   : " + kMd5B + "\n",
     LogKind::kGuymager, false},
};

TEST(Totals, AGivenAgainTotalMustBeTheSame) {
    for (const TotalCase& c : kTotalCases) {
        SCOPED_TRACE(c.name);
        ReadLog log = read_log(c.log);
        EXPECT_EQ(log.kind, c.kind);
        const Total& md5 = total_of(log, HashAlgorithm::kMd5);
        EXPECT_EQ(md5.hash, kMd5A);
        EXPECT_EQ(md5.conflicting, c.conflicting);
    }
}

// A total whose label and length disagree is no total.
TEST(Totals, LabelMustFitTheDigest) {
    ReadLog log = read_log("Total (md5): " + kSha1A + "\nTotal (sha1): " + kSha1A + "\n");
    EXPECT_EQ(total_of(log, HashAlgorithm::kMd5).hash, "");
    EXPECT_EQ(total_of(log, HashAlgorithm::kSha1).hash, kSha1A);
    EXPECT_EQ(log.unknown_lines, 1u);
}

// ---- FTK Imager's segment list and length ---------------------------------------------

TEST(FtkImager, SegmentListEndsAtBlankOrUnindentedLine) {
    const std::string log =
        "Created By AccessData\xae FTK\xae Imager 4.2.0.13\r\n"
        " Segment list:\r\n"
        "  E:\\case one\\disk.001\r\n"
        "\t\\\\server\\share\\disk.002  \r\n"
        "Image Verification Results:\r\n"
        "  E:\\not\\listed.003\r\n";
    ReadLog read = read_log(log);
    ASSERT_EQ(read.files.size(), 2u);
    EXPECT_EQ(read.files[0].name, "E:\\case one\\disk.001");
    EXPECT_EQ(read.files[1].name, "\\\\server\\share\\disk.002");
    EXPECT_EQ(base_name(read.files[1].name), "disk.002");
}

TEST(FtkImager, LengthFromSectorCountAndSize) {
    const std::string head = "Created By AccessData\xae FTK\xae Imager 4.2\r\n";
    struct Case {
        std::string lines;
        ExpectedLength expected;
    };
    const Case cases[] = {
        {" Sector count: 1,234,567\r\n Bytes per Sector: 4096\r\n", {true, 1234567ull * 4096, false}},
        {" Bytes per Sector: 512\r\n Sector Count: 10\r\n Sector count:    10\r\n", {true, 5120, false}},
        {" Bytes per Sector: 512\r\n Sector Count: 10\r\n Sector count:    11\r\n", {true, 5120, true}},
        {" Sector count: 10\r\n", {false, 0, false}},
        {" Sector count: 12,34\r\n Bytes per Sector: 512\r\n", {false, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        ReadLog log = read_log(head + c.lines);
        EXPECT_EQ(log.length.known, c.expected.known);
        EXPECT_EQ(log.length.bytes, c.expected.bytes);
        EXPECT_EQ(log.length.conflicting, c.expected.conflicting);
    }
}

// ---- checksum lists ------------------------------------------------------------------

TEST(ChecksumList, NamesAsWrittenWithEscapesUndone) {
    const std::string log = "# made by hand\n" +
                            kMd5A + "  image 1.001\n" +
                            "\\" + kMd5A + "  a\\\\b\\nc\n" +
                            "\\MD5 (x\\ny) = " + kMd5B + "\n" +
                            "MD5 (odd) = name) = " + kMd5A + "\n" +
                            "SHA256 (short) = " + kMd5A + "\n" +
                            kSha1A + " *dir/image.002\n";
    ReadLog read = read_log(log);
    EXPECT_EQ(read.kind, LogKind::kChecksumList);
    ASSERT_EQ(read.files.size(), 5u);
    EXPECT_EQ(read.files[0].name, "image 1.001");
    EXPECT_EQ(read.files[1].name, "a\\b\nc");
    EXPECT_EQ(read.files[2].name, "x\ny");
    EXPECT_EQ(read.files[2].hash, kMd5B);
    EXPECT_EQ(read.files[3].name, "odd) = name");
    EXPECT_EQ(read.files[4].name, "dir/image.002");
    EXPECT_EQ(read.files[4].algorithm, HashAlgorithm::kSha1);
    EXPECT_EQ(read.unknown_lines, 1u);  // the SHA-256 label on an MD5-long hash
}

// Windows' own hash records, and rhash's CRC-32 lists: each file with the
// digest and algorithm its record gives.
TEST(FileLists, EveryLayoutNamesItsFiles) {
    const std::string upper_md5 = "D41D8CD98F00B204E9800998ECF8427E";
    std::string spaced;  // older certutil: the bytes parted by blanks
    for (std::size_t i = 0; i < kSha1A.size(); i += 2) spaced += (i ? " " : "") + kSha1A.substr(i, 2);
    struct Case {
        const char* name;
        std::string text;
        LogKind kind;
        std::vector<ListedFile> files;
    };
    const Case cases[] = {
        {"Certutil",
         "MD5 hash of C:\\case\\image.001:\r\n" + kMd5A + "\r\nCertUtil: -hashfile command completed successfully.\r\n"
         "MD5 hash of image 2.001:\r\n" + kMd5B + "\r\nCertUtil: -hashfile command completed successfully.\r\n",
         LogKind::kCertutil,
         {{"C:\\case\\image.001", HashAlgorithm::kMd5, kMd5A}, {"image 2.001", HashAlgorithm::kMd5, kMd5B}}},
        {"CertutilOldWindows", "SHA1 hash of file image.001:\r\n" + spaced + "\r\n", LogKind::kCertutil,
         {{"image.001", HashAlgorithm::kSha1, kSha1A}}},
        {"GetFileHashTable",
         "\r\nAlgorithm       Hash                              Path\r\n"
         "---------       ----                              ----\r\n"
         "MD5             " + upper_md5 + "  C:\\case one\\image.001\r\n\r\n",
         LogKind::kGetFileHash, {{"C:\\case one\\image.001", HashAlgorithm::kMd5, upper_md5}}},
        {"GetFileHashList",
         "\r\nAlgorithm : MD5\r\nHash      : " + upper_md5 + "\r\nPath      : C:\\case\\image.001\r\n\r\n"
         "Algorithm : SHA1\r\nHash      : " + kSha1A + "\r\nPath      : C:\\case\\image.002\r\n",
         LogKind::kGetFileHash,
         {{"C:\\case\\image.001", HashAlgorithm::kMd5, upper_md5}, {"C:\\case\\image.002", HashAlgorithm::kSha1, kSha1A}}},
        {"GetFileHashCsv",
         "#TYPE Microsoft.PowerShell.Commands.FileHashInfo\r\n\"Algorithm\",\"Hash\",\"Path\"\r\n"
         "\"MD5\",\"" + upper_md5 + "\",\"C:\\case\\a \"\"quoted\"\", name.001\"\r\n",
         LogKind::kGetFileHash, {{"C:\\case\\a \"quoted\", name.001", HashAlgorithm::kMd5, upper_md5}}},
        {"GetFileHashCsvOtherOrder", "\"Path\",\"Algorithm\",\"Hash\"\n\"image.001\",\"MD5\",\"" + kMd5A + "\"\n",
         LogKind::kGetFileHash, {{"image.001", HashAlgorithm::kMd5, kMd5A}}},
        {"Sfv", "; Generated by RHash\n;      1048576  08:48.59 2026-12-13 image.001\nimage.001 D661265C\n",
         LogKind::kChecksumList, {{"image.001", HashAlgorithm::kCrc32, "D661265C"}}},
        {"BsdCrc32", "CRC32 (image.001) = d661265c\n", LogKind::kChecksumList,
         {{"image.001", HashAlgorithm::kCrc32, "d661265c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& text : {c.text, utf16le("\xFF\xFE", c.text)}) {
            ReadLog read = read_log(text, 7);
            EXPECT_EQ(read.kind, c.kind);
            EXPECT_EQ(read.unknown_lines, 0u);
            ASSERT_EQ(read.files.size(), c.files.size());
            for (std::size_t k = 0; k < c.files.size(); ++k) {
                EXPECT_EQ(read.files[k].name, c.files[k].name);
                EXPECT_EQ(read.files[k].algorithm, c.files[k].algorithm);
                EXPECT_EQ(read.files[k].hash, c.files[k].hash);
            }
        }
    }
}

// libewf's logs give the image's digests; one stored in the file that
// differs from the one calculated over the data vouches for nothing.
TEST(Totals, LibewfStoredAndCalculated) {
    ReadLog read = read_log("MD5 hash stored in file:\t\t" + kMd5A + "\nMD5 hash calculated over data:\t\t" + kMd5B +
                            "\nSHA1 hash stored in file:\t\tN/A\nSHA1 hash calculated over data:\t\t" + kSha1A + "\n");
    EXPECT_EQ(read.kind, LogKind::kLibewf);
    EXPECT_TRUE(total_of(read, HashAlgorithm::kMd5).conflicting);
    EXPECT_EQ(total_of(read, HashAlgorithm::kSha1).hash, kSha1A);
    EXPECT_FALSE(total_of(read, HashAlgorithm::kSha1).conflicting);
    EXPECT_EQ(read.unknown_lines, 0u);
}

// ---- hashdeep lists -------------------------------------------------------------------

// Each file line gives its file once per digest the program computes, in
// the header's column order; a name keeps its commas; columns of other
// digests and lines that break the header's layout vouch for nothing.
TEST(Hashdeep, EveryDigestOfAFileLineByTheHeadersColumns) {
    const std::string log = "%%%% HASHDEEP-1.0\n"
                            "%%%% size,sha1,tiger,md5,filename\n"
                            "## Invoked from: /case\n"
                            "## $ hashdeep -c sha1,tiger,md5 -r export\n"
                            "##\n"
                            "12," + kSha1A + ",0123,"  + kMd5A + ",/case/export/a, b.bin\r\n"
                            "12," + kMd5A + ",0123," + kMd5B + ",/case/export/short.bin\n"
                            "7," + kSha1A + ",0123," + kMd5B + ",\n";
    ReadLog read = read_log(log);
    EXPECT_EQ(read.kind, LogKind::kHashdeep);
    ASSERT_EQ(read.files.size(), 2u);
    EXPECT_EQ(read.files[0].name, "/case/export/a, b.bin");
    EXPECT_EQ(read.files[0].algorithm, HashAlgorithm::kSha1);
    EXPECT_EQ(read.files[0].hash, kSha1A);
    EXPECT_EQ(read.files[1].name, "/case/export/a, b.bin");
    EXPECT_EQ(read.files[1].algorithm, HashAlgorithm::kMd5);
    EXPECT_EQ(read.files[1].hash, kMd5A);
    EXPECT_EQ(read.unknown_lines, 2u);  // an MD5 in the SHA-1 column; no name
}

// ---- four million windows --------------------------------------------------------------

// A dcfldd log of a 4 TiB disk in 1 MiB windows, made as it is read: about
// 260 MB of lines that never exist all at once.
class HugeDcflddLog {
public:
    static constexpr std::uint64_t kWindows = 4 * 1024 * 1024;
    static constexpr std::uint64_t kWindow = 1024 * 1024;

    std::size_t read(char* buffer, std::size_t size) {
        pending_.erase(0, taken_);
        taken_ = 0;
        while (pending_.size() < size && next_ <= kWindows) add_line();
        taken_ = std::min(size, pending_.size());
        std::memcpy(buffer, pending_.data(), taken_);
        return taken_;
    }

    static std::string hash_of(std::uint64_t k) {
        char hex[33];
        std::snprintf(hex, sizeof hex, "%032llx", static_cast<unsigned long long>(k * 0x9E3779B97F4A7C15ull));
        return hex;
    }

private:
    void add_line() {
        if (next_ == kWindows) {
            pending_ += "\nTotal (md5): " + kMd5A + "\n";
        } else {
            char line[96];
            char* at = std::to_chars(line, line + 40, next_ * kWindow).ptr;
            at = std::copy_n(" - ", 3, at);
            at = std::to_chars(at, at + 40, (next_ + 1) * kWindow).ptr;
            at = std::copy_n(": ", 2, at);
            pending_.append(line, at);
            pending_ += hash_of(next_);
            pending_ += '\n';
        }
        ++next_;
    }

    std::string pending_;
    std::size_t taken_ = 0;
    std::uint64_t next_ = 0;
};

// Peak resident memory since `reset_peak`, on Linux; -1 where it cannot be
// told (no /proc, or a sanitizer build whose shadow memory would be counted).
class PeakMemory {
public:
    PeakMemory() {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";  // resets the peak to what is resident now
        clear.close();
        if (clear) start_kib_ = status_kib("VmRSS:");
#endif
    }
    long grown_kib() const { return start_kib_ < 0 ? -1 : status_kib("VmHWM:") - start_kib_; }

private:
    static long status_kib(const std::string& key) {
        std::ifstream status("/proc/self/status");
        std::string word;
        while (status >> word) {
            if (word == key) {
                long kib = -1;
                status >> kib;
                return kib;
            }
        }
        return -1;
    }
    long start_kib_ = -1;
};

TEST(HugeLog, FourMillionWindowsInOnePassWithFlatMemory) {
    HugeDcflddLog generated;
    PeakMemory peak;
    auto started = std::chrono::steady_clock::now();
    ByteLineSource lines([&](char* buffer, std::size_t size) { return generated.read(buffer, size); });
    HashLogReader reader(lines);
    ASSERT_EQ(reader.kind(), LogKind::kDcfldd);
    Window window;
    std::uint64_t k = 0;
    bool all_right = true;
    while (reader.next_window(window)) {
        // Spot checks; a full comparison would cost more than the reading.
        if (k % 65536 == 0 || k + 1 == HugeDcflddLog::kWindows) {
            all_right = all_right && window.begin == Place{k * HugeDcflddLog::kWindow, k * HugeDcflddLog::kWindow} &&
                        window.end.least == (k + 1) * HugeDcflddLog::kWindow &&
                        window.hash(HashAlgorithm::kMd5) == HugeDcflddLog::hash_of(k);
        }
        all_right = all_right && window.fault == WindowFault::kNone;
        ++k;
    }
    reader.read_to_end();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    EXPECT_TRUE(all_right);
    EXPECT_EQ(k, HugeDcflddLog::kWindows);
    EXPECT_EQ(reader.windows_read(), HugeDcflddLog::kWindows);
    EXPECT_EQ(reader.unknown_lines(), 0u);
    EXPECT_EQ(reader.totals()[algorithm_index(HashAlgorithm::kMd5)].hash, kMd5A);
    long grown = peak.grown_kib();
    if (grown >= 0 && !kAddressSanitizer) {
        EXPECT_LT(grown, 16 * 1024);
    }
    // Reported, never compared: machines differ.
    RecordProperty("seconds", std::to_string(seconds));
    RecordProperty("peak_growth_kib", std::to_string(grown));
    std::printf("4,194,304 windows read in %.2f s, peak memory grew by %ld KiB\n", seconds, grown);
}

}  // namespace
