// The logs that dcfldd, dc3dd and coreutils wrote (tests/fixtures/hash_logs,
// made by make_fixtures.sh there) and the hand-written FTK Imager and
// Guymager logs, read back: each gives exactly the windows, totals and
// names it holds. Every digest is checked against Python's hashlib over the
// image rebuilt here, never against the program's own engines.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/reference.h"
#include "tests/unit/log_reader_testing.h"
#include "verify/log_text.h"

namespace {

std::string fixture(const std::string& name) {
    return read_text(std::string(SEGMATCH_SOURCE_DIR) + "/tests/fixtures/hash_logs/" + name);
}

// The images of images.py: length and seed of the same generator.
struct Image {
    std::string name;
    std::uint64_t length;
    std::uint32_t seed;
};
const Image kImages[] = {
    {"clean", 5 * 1024 * 1024 + 1536, 1},
    {"other", 5 * 1024 * 1024 + 1536, 2},
    {"odd", 3000300, 3},
    {"tiny", 300, 4},
};

const Image& image_named(const std::string& name) {
    for (const Image& image : kImages) {
        if (image.name == name) return image;
    }
    throw std::runtime_error("no image " + name);
}

// The digests the imaging tools log; Python's hashlib names them as the
// tools do.
constexpr HashAlgorithm kAlgorithms[] = {HashAlgorithm::kMd5, HashAlgorithm::kSha1, HashAlgorithm::kSha256,
                                         HashAlgorithm::kSha384, HashAlgorithm::kSha512};

using Range = std::pair<std::uint64_t, std::uint64_t>;
using Ranges = std::vector<Range>;

// The ranges a test asks Python about for an image.
Ranges ranges_of_interest(const std::string& image);

// Python's digests of the rebuilt images: every range of interest of an
// image in every algorithm, from one run of python3 per image.
class Reference {
public:
    ~Reference() {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    std::vector<std::string> digests(const std::string& image, HashAlgorithm algorithm, const Ranges& ranges) {
        if (!digests_.contains(image)) compute(image);
        std::vector<std::string> out;
        for (const Range& range : ranges) {
            out.push_back(digests_[image].at(range)[algorithm]);
        }
        return out;
    }

private:
    void compute(const std::string& name) {
        if (dir_.empty()) dir_ = make_temp_dir();
        const Image& image = image_named(name);
        std::string path = dir_ + "/" + name + ".img";
        write_file(path, pattern_bytes(image.length, image.seed));
        std::vector<std::string> algorithms;
        for (HashAlgorithm a : kAlgorithms) algorithms.emplace_back(row_of(a).log_name);
        Ranges ranges = ranges_of_interest(name);
        std::vector<std::vector<std::string>> rows = reference_digests_of_ranges(path, algorithms, ranges);
        for (std::size_t k = 0; k < ranges.size(); ++k) {
            for (std::size_t i = 0; i < std::size(kAlgorithms); ++i) {
                digests_[name][ranges[k]][kAlgorithms[i]] = rows[k][i];
            }
        }
        std::filesystem::remove(path);
    }

    std::string dir_;
    std::map<std::string, std::map<Range, PerAlgorithm<std::string>>> digests_;
};

Reference& reference() {
    static Reference r;
    return r;
}

std::string upper(std::string hex) {
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

// How a format states a byte offset: exactly (a pipe line's end read as the
// log writes its ends), the sector it lies in, or a sector that dc3dd's
// count of whole sectors per piece has moved away from it.
enum class Unit { kBytes, kSectors512, kSectors4096, kDriftingSectors };

constexpr unsigned bit(HashAlgorithm algorithm) { return 1u << algorithm_index(algorithm); }
constexpr unsigned kMd5 = bit(HashAlgorithm::kMd5), kSha1 = bit(HashAlgorithm::kSha1),
                   kSha256 = bit(HashAlgorithm::kSha256), kSha384 = bit(HashAlgorithm::kSha384),
                   kSha512 = bit(HashAlgorithm::kSha512);
constexpr unsigned kAll = kMd5 | kSha1 | kSha256 | kSha384 | kSha512;

bool in(unsigned set, HashAlgorithm algorithm) { return (set & bit(algorithm)) != 0; }

struct FixtureCase {
    const char* file;
    LogKind kind;
    const char* image;
    std::uint64_t window;  // bytes per window, the last one shorter; 0: none
    Unit unit;
    unsigned window_algorithms;
    unsigned total_algorithms;
    std::uint64_t length;  // as the log states it; 0: not stated
};


constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr auto kDcfldd = LogKind::kDcfldd;
constexpr auto kDc3dd = LogKind::kDc3dd;
constexpr auto kPipe = LogKind::kPipe;

const FixtureCase kWindowLogs[] = {
    {"dcfldd_md5_w2M.log", kDcfldd, "clean", 2 * kMiB, Unit::kBytes, kMd5, kMd5, 0},
    {"dcfldd_md5_sha1_w2M.log", kDcfldd, "clean", 2 * kMiB, Unit::kBytes, kMd5 | kSha1, kMd5 | kSha1, 0},
    {"dcfldd_md5_sha1_w2M_crlf.log", kDcfldd, "clean", 2 * kMiB, Unit::kBytes, kMd5 | kSha1, kMd5 | kSha1, 0},
    {"dcfldd_md5_sha1_w2M_other.log", kDcfldd, "other", 2 * kMiB, Unit::kBytes, kMd5 | kSha1, kMd5 | kSha1, 0},
    {"dcfldd_all_w1M.log", kDcfldd, "clean", kMiB, Unit::kBytes, kAll, kAll, 0},
    {"dcfldd_sha256_w3M.log", kDcfldd, "clean", 3 * kMiB, Unit::kBytes, kSha256, kSha256, 0},
    {"dcfldd_md5_w1500000.log", kDcfldd, "clean", 1500000, Unit::kBytes, kMd5, kMd5, 0},
    {"dcfldd_md5_w1M_odd.log", kDcfldd, "odd", kMiB, Unit::kBytes, kMd5, kMd5, 0},
    {"dcfldd_md5_sha1_totals.log", kDcfldd, "clean", 0, Unit::kBytes, 0, kMd5 | kSha1, 0},
    // Kept from standard error, progress text and all; and totals in words
    // of the user's own (totalhashformat=).
    {"dcfldd_stderr_md5_w1M.log", kDcfldd, "clean", kMiB, Unit::kBytes, kMd5, kMd5, 0},
    {"dcfldd_stderr_md5_sha1_w1M.log", kDcfldd, "clean", kMiB, Unit::kBytes, kMd5 | kSha1, kMd5 | kSha1, 0},
    {"dcfldd_md5_sha1_w2M_totalwords.log", kDcfldd, "clean", 2 * kMiB, Unit::kBytes, kMd5 | kSha1, kMd5 | kSha1, 0},
    {"dcfldd_pipe_md5_w2M.log", kPipe, "clean", 2 * kMiB, Unit::kBytes, kMd5, kMd5, 0},
    {"dcfldd_pipe_md5_w2M_crlf.log", kPipe, "clean", 2 * kMiB, Unit::kBytes, kMd5, kMd5, 0},
    {"dcfldd_pipe_sha1_md5_w1M.log", kPipe, "clean", kMiB, Unit::kBytes, kMd5 | kSha1, kMd5 | kSha1, 0},
    // dc3dd: the windows are the pieces of the first algorithm (md5 where
    // there is one); the others' pieces cover the same ranges.
    {"dc3dd_md5_2M.hlog", kDc3dd, "clean", 2 * kMiB, Unit::kSectors512, kMd5, kMd5, 0},
    {"dc3dd_md5_2M.mlog", kDc3dd, "clean", 2 * kMiB, Unit::kSectors512, kMd5, kMd5, 0},
    {"dc3dd_md5_sha1_2M.hlog", kDc3dd, "clean", 2 * kMiB, Unit::kSectors512, kMd5, kMd5 | kSha1, 0},
    {"dc3dd_md5_sha1_2M.mlog", kDc3dd, "clean", 2 * kMiB, Unit::kSectors512, kMd5, kMd5 | kSha1, 0},
    {"dc3dd_md5_sha1_2M_crlf.hlog", kDc3dd, "clean", 2 * kMiB, Unit::kSectors512, kMd5, kMd5 | kSha1, 0},
    {"dc3dd_md5_sha1_2M_crlf.mlog", kDc3dd, "clean", 2 * kMiB, Unit::kSectors512, kMd5, kMd5 | kSha1, 0},
    {"dc3dd_md5_sha1_2M_other.hlog", kDc3dd, "other", 2 * kMiB, Unit::kSectors512, kMd5, kMd5 | kSha1, 0},
    {"dc3dd_md5_sha1_2M_other.mlog", kDc3dd, "other", 2 * kMiB, Unit::kSectors512, kMd5, kMd5 | kSha1, 0},
    {"dc3dd_sha256_2M.hlog", kDc3dd, "clean", 2 * kMiB, Unit::kSectors512, kSha256, kSha256, 0},
    {"dc3dd_sha256_2M.mlog", kDc3dd, "clean", 2 * kMiB, Unit::kSectors512, kSha256, kSha256, 0},
    {"dc3dd_all_2M.hlog", kDc3dd, "clean", 2 * kMiB, Unit::kSectors512, kMd5, kMd5 | kSha1 | kSha256 | kSha512, 0},
    {"dc3dd_all_2M.mlog", kDc3dd, "clean", 2 * kMiB, Unit::kSectors512, kMd5, kMd5 | kSha1 | kSha256 | kSha512, 0},
    {"dc3dd_md5_1000000_odd.hlog", kDc3dd, "odd", 1000000, Unit::kSectors512, kMd5, kMd5, 0},
    {"dc3dd_md5_1000000_odd.mlog", kDc3dd, "odd", 1000000, Unit::kSectors512, kMd5, kMd5, 0},
    {"dc3dd_sha256_tiny.hlog", kDc3dd, "tiny", 2 * kMiB, Unit::kSectors512, kSha256, kSha256, 0},
    {"dc3dd_sha256_tiny.mlog", kDc3dd, "tiny", 2 * kMiB, Unit::kSectors512, kSha256, kSha256, 0},
    {"dc3dd_md5_2M_ssz4096.hlog", kDc3dd, "clean", 2 * kMiB, Unit::kSectors4096, kMd5, kMd5, 0},
    {"dc3dd_md5_2M_ssz4096.mlog", kDc3dd, "clean", 2 * kMiB, Unit::kSectors4096, kMd5, kMd5, 0},
    {"dc3dd_md5_sha1_1000000_odd.log", kDc3dd, "odd", 1000000, Unit::kSectors512, kMd5, kMd5 | kSha1, 3000300},
    // Pieces of 100,000 bytes, which dc3dd counts as 195 sectors each.
    {"dc3dd_md5_100000_odd.hlog", kDc3dd, "odd", 100000, Unit::kDriftingSectors, kMd5, kMd5, 0},
    {"dc3dd_md5_100000_odd.mlog", kDc3dd, "odd", 100000, Unit::kDriftingSectors, kMd5, kMd5, 0},
};

Ranges windows_of(std::uint64_t length, std::uint64_t window) {
    Ranges ranges;
    for (std::uint64_t begin = 0; window > 0 && begin < length; begin += window) {
        ranges.emplace_back(begin, std::min(begin + window, length));
    }
    return ranges;
}

Ranges ranges_of_interest(const std::string& image) {
    const std::uint64_t length = image_named(image).length;
    Ranges ranges = {{0, length}};
    std::vector<std::uint64_t> sizes = {2 * kMiB};  // the segments of the checksum lists
    for (const FixtureCase& c : kWindowLogs) {
        if (c.image == image) sizes.push_back(c.window);
    }
    for (std::uint64_t size : sizes) {
        for (const Range& range : windows_of(length, size)) ranges.push_back(range);
    }
    return ranges;
}

// The log's place of a byte offset holds the offset, and no more than the
// unit leaves open.
void expect_place_holds(const Place& place, std::uint64_t offset, Unit unit) {
    if (unit != Unit::kDriftingSectors) {
        EXPECT_LE(place.least, offset);
        EXPECT_GE(place.most, offset);
    }
    switch (unit) {
        case Unit::kBytes: EXPECT_TRUE(place.exact()); break;
        case Unit::kSectors512:
            EXPECT_EQ(place.least % 512, 0u);
            EXPECT_EQ(place.most - place.least, 511u);
            break;
        case Unit::kSectors4096:
            EXPECT_EQ(place.least % 4096, 0u);
            EXPECT_EQ(place.most - place.least, 4095u);
            break;
        case Unit::kDriftingSectors:
            EXPECT_EQ(place.least % 512, 0u);
            EXPECT_EQ(place.most - place.least, 511u);
            EXPECT_LE(place.least, offset);
            break;
    }
}

void expect_totals(const ReadLog& log, const std::string& image, unsigned algorithms) {
    const Ranges whole = {{0, image_named(image).length}};
    for (HashAlgorithm a : kAlgorithms) {
        SCOPED_TRACE(algorithm_name(a));
        const Total& total = total_of(log, a);
        EXPECT_FALSE(total.conflicting);
        if (!in(algorithms, a)) {
            EXPECT_EQ(total.hash, "");
            continue;
        }
        EXPECT_EQ(upper(total.hash), reference().digests(image, a, whole)[0]);
    }
}

void expect_window_log(const FixtureCase& c, const ReadLog& log) {
    EXPECT_EQ(log.kind, c.kind);
    EXPECT_EQ(log.unknown_lines, 0u);
    EXPECT_TRUE(log.files.empty());
    EXPECT_TRUE(log.lines.empty());

    const Ranges ranges = windows_of(image_named(c.image).length, c.window);
    ASSERT_EQ(log.windows.size(), ranges.size());
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        SCOPED_TRACE(k);
        const Window& w = log.windows[k];
        EXPECT_EQ(w.fault, WindowFault::kNone);
        EXPECT_FALSE(w.two_ends);
        expect_place_holds(w.begin, ranges[k].first, c.unit);
        expect_place_holds(w.end, ranges[k].second, c.unit);
        // dc3dd's output section names the file of every piece.
        char name[16];
        std::snprintf(name, sizeof name, "image.%03zu", k);
        EXPECT_EQ(w.name, c.kind == LogKind::kDc3dd ? name : "");
    }
    for (HashAlgorithm a : kAlgorithms) {
        SCOPED_TRACE(algorithm_name(a));
        std::vector<std::string> expected(ranges.size());
        if (in(c.window_algorithms, a)) expected = reference().digests(c.image, a, ranges);
        for (std::size_t k = 0; k < ranges.size(); ++k) {
            EXPECT_EQ(upper(log.windows[k].hash(a)), expected[k]) << "window " << k;
        }
    }
    expect_totals(log, c.image, c.total_algorithms);
    EXPECT_EQ(log.length.known, c.length != 0);
    EXPECT_EQ(log.length.bytes, c.length);
    EXPECT_FALSE(log.length.conflicting);
}

// One test over the whole table: the Python digests are worked out once.
TEST(WindowLogs, GiveExactlyTheirWindowsAndTotals) {
    for (const FixtureCase& c : kWindowLogs) {
        SCOPED_TRACE(c.file);
        // Lines cut across reads of 61 bytes, as well as whole.
        for (std::size_t read_size : {std::size_t{61}, std::size_t{65536}}) {
            SCOPED_TRACE(read_size);
            expect_window_log(c, read_log(fixture(c.file), read_size));
        }
    }
}

// ---- logs cut short, and lines of no known shape ------------------------------

// Two whole lines (window 0 in md5 and sha1) and half of the third: the cut
// md5 line of window 1 is no line of the format, and there are no totals.
TEST(CutLogs, DcflddLogCutInsideALine) {
    ReadLog log = read_log(fixture("dcfldd_md5_sha1_w2M_truncated.log"));
    EXPECT_EQ(log.kind, LogKind::kDcfldd);
    ASSERT_EQ(log.windows.size(), 1u);
    const Window& w = log.windows[0];
    EXPECT_EQ(w.begin, (Place{0, 0}));
    EXPECT_EQ(w.end, (Place{2 * kMiB, 2 * kMiB}));
    EXPECT_EQ(upper(w.hash(HashAlgorithm::kMd5)), reference().digests("clean", HashAlgorithm::kMd5, {{0, 2 * kMiB}})[0]);
    EXPECT_EQ(upper(w.hash(HashAlgorithm::kSha1)), reference().digests("clean", HashAlgorithm::kSha1, {{0, 2 * kMiB}})[0]);
    EXPECT_EQ(log.unknown_lines, 1u);
    expect_totals(log, "clean", 0);
}

// Up to the first md5 piece and half of the second: the md5 total (written
// before the pieces), one window, and the cut line.
TEST(CutLogs, Dc3ddLogCutInsideAPiece) {
    ReadLog log = read_log(fixture("dc3dd_md5_sha1_2M_truncated.hlog"));
    EXPECT_EQ(log.kind, LogKind::kDc3dd);
    ASSERT_EQ(log.windows.size(), 1u);
    EXPECT_EQ(log.windows[0].begin, (Place{0, 511}));
    EXPECT_EQ(log.windows[0].end, (Place{2 * kMiB, 2 * kMiB + 511}));
    EXPECT_EQ(upper(log.windows[0].hash(HashAlgorithm::kMd5)),
              reference().digests("clean", HashAlgorithm::kMd5, {{0, 2 * kMiB}})[0]);
    EXPECT_EQ(log.unknown_lines, 1u);
    expect_totals(log, "clean", kMd5);
}

// dcfldd's totalhashformat= of the user's own ("md5 total | hash"): the
// windows as ever, and the total read from its words.
TEST(CutLogs, PipeLogWithTotalFormatOfItsOwn) {
    ReadLog log = read_log(fixture("dcfldd_pipe_md5_w2M_totalformat.log"));
    EXPECT_EQ(log.kind, LogKind::kPipe);
    const Ranges ranges = windows_of(image_named("clean").length, 2 * kMiB);
    std::vector<std::string> expected = reference().digests("clean", HashAlgorithm::kMd5, ranges);
    ASSERT_EQ(log.windows.size(), ranges.size());
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        EXPECT_EQ(upper(log.windows[k].hash(HashAlgorithm::kMd5)), expected[k]);
    }
    EXPECT_EQ(log.unknown_lines, 0u);
    expect_totals(log, "clean", kMd5);
}

// ---- totals and names: FTK Imager, Guymager, checksum lists -------------------------

const std::uint64_t kCleanLength = image_named("clean").length;
const Ranges kCleanSegments = windows_of(kCleanLength, 2 * kMiB);  // image.001 to image.003

TEST(NamedLogs, FtkImagerLogWithWindows1252Sign) {
    for (std::size_t read_size : {std::size_t{61}, std::size_t{65536}}) {
        ReadLog log = read_log(fixture("ftk_image.001.txt"), read_size);
        EXPECT_EQ(log.kind, LogKind::kFtkImager);
        EXPECT_TRUE(log.windows.empty());
        ASSERT_EQ(log.files.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(log.files[k].name, "E:\\case2024-117\\image.00" + std::to_string(k + 1));
            EXPECT_EQ(base_name(log.files[k].name), "image.00" + std::to_string(k + 1));
            EXPECT_EQ(log.files[k].hash, "");
        }
        expect_totals(log, "clean", kMd5 | kSha1);
        EXPECT_TRUE(log.length.known);
        EXPECT_EQ(log.length.bytes, kCleanLength);
        EXPECT_FALSE(log.length.conflicting);
    }
}

TEST(NamedLogs, FtkImagerLogWithUtf8SignAndSha256) {
    ReadLog log = read_log(fixture("ftk_utf8_sha256.001.txt"));
    EXPECT_EQ(log.kind, LogKind::kFtkImager);
    EXPECT_EQ(log.files.size(), 3u);
    expect_totals(log, "clean", kMd5 | kSha1 | kSha256);
    EXPECT_EQ(log.length.bytes, kCleanLength);
}

TEST(NamedLogs, GuymagerInfoSkipsWhatWasNotComputed) {
    const std::pair<const char*, unsigned> cases[] = {
        {"guymager_md5_sha256.info", kMd5 | kSha256},
        {"guymager_md5.info", kMd5},
    };
    for (const auto& [file, algorithms] : cases) {
        SCOPED_TRACE(file);
        ReadLog log = read_log(fixture(file));
        EXPECT_EQ(log.kind, LogKind::kGuymager);
        EXPECT_TRUE(log.windows.empty());
        EXPECT_TRUE(log.files.empty());
        expect_totals(log, "clean", algorithms);
        EXPECT_FALSE(log.length.known);
    }
}

TEST(NamedLogs, LibewfLogsAndInfoGiveTheTotals) {
    for (const char* file : {"ewfacquire_md5_sha1.log", "ewfverify_md5_sha1.log", "ewfexport_md5_sha1.log",
                             "ewfexport_exp.raw.info"}) {
        SCOPED_TRACE(file);
        ReadLog log = read_log(fixture(file));
        EXPECT_EQ(log.kind, LogKind::kLibewf);
        EXPECT_TRUE(log.windows.empty());
        EXPECT_EQ(log.unknown_lines, 0u);
        expect_totals(log, "clean", kMd5 | kSha1);
    }
}

TEST(NamedLogs, ChecksumListsNameEachSegment) {
    const std::pair<const char*, HashAlgorithm> cases[] = {
        {"sums_md5.txt", HashAlgorithm::kMd5},          {"sums_md5_binary.txt", HashAlgorithm::kMd5},
        {"sums_md5_tag.txt", HashAlgorithm::kMd5},      {"sums_md5_tag_crlf.txt", HashAlgorithm::kMd5},
        {"sums_sha1.txt", HashAlgorithm::kSha1},        {"sums_sha1_tag.txt", HashAlgorithm::kSha1},
        {"sums_sha256.txt", HashAlgorithm::kSha256},    {"sums_sha256_tag.txt", HashAlgorithm::kSha256},
    };
    for (const auto& [file, algorithm] : cases) {
        SCOPED_TRACE(file);
        ReadLog log = read_log(fixture(file));
        EXPECT_EQ(log.kind, LogKind::kChecksumList);
        EXPECT_EQ(log.unknown_lines, 0u);
        std::vector<std::string> expected = reference().digests("clean", algorithm, kCleanSegments);
        ASSERT_EQ(log.files.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(log.files[k].name, "image.00" + std::to_string(k + 1));
            EXPECT_EQ(log.files[k].algorithm, algorithm);
            EXPECT_EQ(upper(log.files[k].hash), expected[k]);
        }
        expect_totals(log, "clean", 0);
    }
}

}  // namespace
