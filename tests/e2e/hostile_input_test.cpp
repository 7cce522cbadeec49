// Input a careless or hostile user can give: paths past the system's
// limit, a wildcard in the directory part, ten thousand
// segments, hash logs of binary bytes, of one megabyte-long line or of
// nothing, and counts far outside their ranges. None of it may crash the
// program, spoil a report or end with a status that claims success for
// work not done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/merge_expected.h"

namespace {

using namespace merge_expected;

// ---- paths past the system's limit -------------------------------------------------

constexpr std::size_t kPathMax = 4096;  // PATH_MAX on Linux: the longest path one system call takes

// A directory whose path is exactly `length` characters, made of components
// of at most 200 characters (file names may not pass 255).
std::string directory_of_length(std::size_t length) {
    std::string dir = make_temp_dir();
    while (dir.size() < length) {
        std::size_t left = length - dir.size();  // "/" and the component
        std::size_t part = std::min<std::size_t>(200, left - 1);
        if (left - 1 - part == 1) --part;  // never leave room for a bare "/"
        dir.push_back('/');
        dir.append(part, 'd');
        if (mkdir(dir.c_str(), 0755) != 0) throw std::runtime_error("mkdir failed at " + std::to_string(dir.size()));
    }
    return dir;
}

// Runs `step` with `dir` as the working directory: a path past the limit
// can only be made, and read back, relative to a directory within it.
template <typename Step>
void inside(const std::string& dir, Step step) {
    char here[kPathMax];
    if (!getcwd(here, sizeof here) || chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed");
    step();
    if (chdir(here) != 0) throw std::runtime_error("chdir back failed");
}

// Every file a run names, each past the limit: the program reaches them a
// directory at a time. The working directory itself stays within it, or no
// relative name could be resolved.
TEST(PathLimit, PathsPastTheSystemsLimitAreReachedAPieceAtATime) {
    if (testing_windows_build()) GTEST_SKIP() << "Windows' own limit is tested with the Unicode names";
    std::string dir = directory_of_length(kPathMax - 100);
    const std::string sub = "s" + std::string(199, 'x');  // the files are 4,2xx characters deep
    std::string deep = dir + "/" + sub;
    std::vector<Segment> segments = {{"i.001", pattern_bytes(3000, 1)}, {"i.002", pattern_bytes(700, 2)}};
    segments[1].mark = Mark::kMismatch;
    std::vector<std::uint8_t> single = pattern_bytes(5000, 3);
    inside(dir, [&] {
        ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
        for (const Segment& segment : segments) write_file(sub + "/" + segment.name, segment.data);
        write_file(sub + "/f.bin", single);
        write_text(sub + "/log.txt", "1 0 | 5 | " + md5_of(segments[0].data) + "\n2 6 | 7 | 00\n");
    });
    ASSERT_GT(deep.size() + std::string("/f.bin").size(), kPathMax);
    RunOptions in_dir;
    in_dir.cwd = dir;

    RunResult run = run_segmatch({"-f", sub + "/f.bin"}, in_dir);
    EXPECT_EQ(run.out, file_block(deep + "/f.bin", reference_digests_of(single), {}));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);

    run = run_segmatch({"-m", sub + "/i.*", "-v", sub + "/log.txt", "-r", sub + "/recover.bat", "-o",
                        sub + "/report.txt"},
                       in_dir);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(mask_clock(run.err),
              expected_status(segments) + "NOT VERIFIED: 1 of 2 segments match the hash log, 1 MISMATCH\n");
    EXPECT_EQ(run.status, 3);
    inside(dir, [&] {
        EXPECT_EQ(read_text(sub + "/report.txt"), expected_report(segments, deep, "i", {}));
        EXPECT_EQ(read_text(sub + "/recover.bat"), "sectgrab -i  XX  -o recover.002  -b 6  -e 8\n");
    });
}

// ---- a wildcard in the directory part ----------------------------------------------

TEST(Wildcards, InTheDirectoryPartMatchNothingAndFailTheRun) {
    std::string dir = make_temp_dir();
    mkdir((dir + "/sub").c_str(), 0755);
    write_file(dir + "/sub/img.001", pattern_bytes(10, 6));
    for (const char* option : {"-f", "-m"}) {
        for (const std::string& pattern : {dir + "/su*/img.001", dir + "/s?b/img.*", dir + "/*/*"}) {
            SCOPED_TRACE(std::string(option) + " " + pattern);
            RunResult run = run_segmatch({option, pattern});
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, text_stream("\nNo file matches " + shown_path(pattern) + "\n"));
            EXPECT_EQ(run.status, 2);
        }
    }
}

// ---- named pipes ------------------------------------------------------------------------

// A named pipe among the matches (a mounted image may hold some) has no
// contents of its own: it is refused at once instead of waiting for a writer.
TEST(NamedPipes, AreRefusedNotWaitedFor) {
    if (testing_windows_build()) GTEST_SKIP() << "no named pipes there";
    std::string dir = make_temp_dir();
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0644), 0);
    RunResult run = run_segmatch({"-f", dir + "/pipe"});
    EXPECT_EQ(run.out, "\n File: " + dir + "/pipe\n Can't open this file: not hashed (it is a named pipe)\n");
    EXPECT_EQ(run.err, "\nCan't open " + dir + "/pipe (it is a named pipe)\n");
    EXPECT_EQ(run.status, 2);

    std::vector<std::uint8_t> first = pattern_bytes(500, 7);
    write_file(dir + "/seg.001", first);
    ASSERT_EQ(mkfifo((dir + "/seg.002").c_str(), 0644), 0);
    run = run_segmatch({"-m", dir + "/seg.*"});
    EXPECT_EQ(run.out, segment_line("seg.001", md5_of(first)) + "\n" + dir + "/seg.002: CAN'T OPEN (it is a named pipe)\n" +
                           "\nINCOMPLETE: the final digests cover only the segments before " + dir + "/seg.002\n" +
                           final_block(reference_digests_of(first), {}));
    EXPECT_EQ(run.status, 2);
}

// ---- ten thousand segments ---------------------------------------------------------------

// MD5 of each named file, then the MD5 and SHA-1 of all of them joined, in
// one python3 run.
std::vector<std::string> python_md5s_and_final(const std::string& dir, const std::vector<std::string>& names) {
    std::string list = dir + "/names.txt";
    std::string joined;
    for (const std::string& name : names) joined += name + "\n";
    write_text(list, joined);
    std::string script =
        "import hashlib,sys\n"
        "d=sys.argv[1]; w=hashlib.md5(); s=hashlib.sha1()\n"
        "for n in open(sys.argv[2]).read().split():\n"
        "  b=open(d+'/'+n,'rb').read(); w.update(b); s.update(b)\n"
        "  print(hashlib.md5(b).hexdigest().upper())\n"
        "print(w.hexdigest().upper()); print(s.hexdigest().upper())\n";
    write_text(dir + "/digests.py", script);
    std::string command = "python3 '" + dir + "/digests.py' '" + dir + "' '" + list + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::vector<std::string> lines;
    char line[128];
    while (pipe && std::fgets(line, sizeof line, pipe)) lines.emplace_back(line, std::strlen(line) - 1);
    if (pipe) pclose(pipe);
    std::remove(list.c_str());
    std::remove((dir + "/digests.py").c_str());
    if (lines.size() != names.size() + 2) throw std::runtime_error("python3 gave no digests");
    return lines;
}

// Extensions .001 to .10000, all numbers: taken by number (img.999,
// img.1000, ..., img.10000), not by text.
TEST(ManySegments, TenThousandInNumberOrderWithTheirLogLines) {
    constexpr int kCount = 10000;
    std::string dir = make_temp_dir();
    std::vector<std::string> names;
    std::vector<std::size_t> sizes;
    for (int k = 1; k <= kCount; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "img.%03d", k);
        names.push_back(name);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        sizes.push_back(i + 1 < names.size() ? 120 : 37);  // one size but the last's
        write_file(dir + "/" + names[i], pattern_bytes(sizes.back(), static_cast<std::uint32_t>(i)));
    }
    std::vector<std::string> md5 = python_md5s_and_final(dir, names);

    // The log covers all but the last segment; three of its lines are wrong.
    const std::size_t damaged[] = {6, 999, 9998};  // 0-based
    std::string log;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        bool bad = std::find(std::begin(damaged), std::end(damaged), i) != std::end(damaged);
        log += std::to_string(i + 1) + " " + std::to_string(i * 10) + " | " + std::to_string(i * 10 + 9) + " | " +
               (bad ? std::string(32, '0') : md5[i]) + "\r\n";
    }
    write_text(dir + "/log.txt", log);
    RunOptions in_dir;
    in_dir.cwd = dir;
    RunResult run = run_segmatch({"-m", "img.*", "-v", "log.txt", "-r", "recover.bat"}, in_dir);

    std::string report, status = status_head(names.size()), batch;
    int remaining = kCount;
    for (std::size_t i = 0; i < names.size(); ++i) {
        --remaining;
        bool bad = std::find(std::begin(damaged), std::end(damaged), i) != std::end(damaged);
        Mark mark = bad ? Mark::kMismatch : i + 1 == names.size() ? Mark::kNotInLog : Mark::kNone;
        report += segment_line(names[i], md5[i]) + mark_line(shown_path(dir + "/" + names[i]), md5[i], mark);
        status += status_line(names[i], sizes[i]) + kMaskedStart + kMaskedElapsed +
                  status_mark(mark, remaining);
        if (bad) {
            char command[128];
            std::snprintf(command, sizeof command, "sectgrab -i  XX  -o recover.%03zu  -b %zu  -e %zu\n", i + 1,
                          i * 10, i * 10 + 10);
            batch += command;
        }
    }
    report += "FINAL MD5" + blanks(21) + " |  " + md5[kCount] + "\nFINAL SHA" + blanks(21) + " |  " + md5[kCount + 1] +
              "\n";
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(run.out == text_stream(report)) << "the report differs";
    status += status_tail();
    status += "NOT VERIFIED: 9996 of 10000 segments match the hash log, 3 MISMATCH, 1 NOT IN HASHLOG\n";
    EXPECT_TRUE(mask_clock(run.err) == text_stream(status)) << "the status table differs";
    EXPECT_EQ(read_text(dir + "/recover.bat"), text_stream(batch));
}

// ---- hostile hash logs ---------------------------------------------------------------------

class HostileHashLog : public ::testing::Test {
protected:
    void SetUp() override {
        dir = make_temp_dir();
        for (int k = 1; k <= 4; ++k) {
            segments.push_back({"case.00" + std::to_string(k), pattern_bytes(k < 4 ? 400 : 100, 50u + k)});
        }
        lay_out(dir, segments);
    }

    RunResult run_with_log(const std::string& log) {
        write_text(dir + "/hashes.log", log);
        RunOptions in_dir;
        in_dir.cwd = dir;
        return run_segmatch(merge_args("case.*", {}, {"-v", "hashes.log", "-r", "recover.bat"}), in_dir);
    }

    // `verdict`: the line that ends the status stream; every run here finds
    // the image other than its log.
    void expect_run(const RunResult& run, const std::string& verdict) {
        EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments) + verdict));
        EXPECT_EQ(run.out, text_stream(expected_report(segments, dir, "case", {})));
        EXPECT_EQ(run.status, 3);
    }

    std::string dir;
    std::vector<Segment> segments;
};

// Random bytes (NUL, CR and all) with exactly two LFs: three lines that
// match nothing, and a segment past them.
TEST_F(HostileHashLog, BinaryBytesMismatchLineByLine) {
    std::vector<std::uint8_t> bytes = pattern_bytes(3000, 60);
    for (std::uint8_t& b : bytes) {
        if (b == '\n') b = '\r';
    }
    bytes[1000] = bytes[2000] = '\n';
    segments[0].mark = segments[1].mark = segments[2].mark = Mark::kMismatch;
    segments[3].mark = Mark::kNotInLog;
    RunResult run = run_with_log(std::string(bytes.begin(), bytes.end()));
    expect_run(run, "NOT VERIFIED: 0 of 4 segments match the hash log, 3 MISMATCH, 1 NOT IN HASHLOG\n");
    std::string batch = read_text(dir + "/recover.bat");
    EXPECT_EQ(std::count(batch.begin(), batch.end(), '\n'), 3) << batch;
}

// One line of a megabyte is one line: the lines after it stay in place.
TEST_F(HostileHashLog, MegabyteLineIsOneLine) {
    std::string log = std::string(1 << 20, 'x') + "\n";
    for (int k = 2; k <= 4; ++k) log += std::to_string(k) + " 0 | 0 | " + md5_of(segments[static_cast<std::size_t>(k - 1)].data) + "\n";
    segments[0].mark = Mark::kMismatch;
    expect_run(run_with_log(log), "NOT VERIFIED: 3 of 4 segments match the hash log, 1 MISMATCH\n");
    EXPECT_EQ(read_text(dir + "/recover.bat"), text_stream("sectgrab -i  XX  -o recover.001  -b 0  -e 1\n"));
}

// A log of no lines, or of lines of no kind of log, is refused by name: no
// segment is marked, nothing goes to the batch, and the run cannot pass.
TEST_F(HostileHashLog, TextOfNoKindIsNoHashLog) {
    for (const char* text : {"", "Case 2024-117\r\nimage hashed on Tuesday\r\n"}) {
        SCOPED_TRACE(text);
        RunResult run = run_with_log(text);
        std::string refused = "NOT VERIFIED: " + shown_path(dir + "/hashes.log") + " is not a hash log this program reads\n";
        std::string report = expected_report(segments, dir, "case", {});
        report.insert(report.find("FINAL MD5"), "\n" + refused);
        EXPECT_EQ(run.out, text_stream(report));
        EXPECT_EQ(mask_clock(run.err), text_stream(expected_status(segments) + refused));
        EXPECT_EQ(run.status, 2);
        struct stat info {};
        EXPECT_NE(stat((dir + "/recover.bat").c_str(), &info), 0);
    }
}

// ---- counts far outside their ranges ---------------------------------------------------------

// What the options table says of such values: -s and -t stop at the ends
// of the 64-bit range, a sector count whose byte length passes 2^63 wraps
// and hashes nothing, -c wraps modulo 2^32.
TEST(OutOfRange, CountsAndFillValues) {
    const std::string seconds = "\n            N seconds \r";
    const struct {
        std::vector<std::string> args;
        std::string status;
        std::vector<std::uint8_t> stream;
    } cases[] = {
        {{"-s", "99999999999999999999"},
         "\n -512 bytes =  9,223,372,036,854,775,807 sectors\n 9,223,372,036,854,775,807 sectors of char 0: \n",
         {}},
        {{"-s", "-99999999999999999999"},
         "\n 0 bytes =  -9,223,372,036,854,775,808 sectors\n -9,223,372,036,854,775,808 sectors of char 0: \n",
         {}},
        {{"-s", "18014398509481984"},
         "\n -9,223,372,036,854,775,808 bytes =  18,014,398,509,481,984 sectors\n"
         " 18,014,398,509,481,984 sectors of char 0: \n",
         {}},
        {{"-t", "-99999999999999999999"}, "\n -9,223,372,036,854,775,808 bytes of char 0: \n", {}},
        {{"-t", "3", "-c", "4294967361"}, "\n             3 bytes of char 65: \n", std::vector<std::uint8_t>(3, 65)},
        {{"-t", "2", "-c", "99999999999999999999"}, "\n             2 bytes of char 1661992959: \n",
         std::vector<std::uint8_t>(2, 255)},
        {{"-t", "1", "-c", "4294967295"}, "\n             1 bytes of char -1: \n", std::vector<std::uint8_t>(1, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        RunResult run = run_segmatch(c.args);
        EXPECT_EQ(mask_seconds(run.err), text_stream(c.status + seconds));
        static std::map<std::string, ReferenceDigests> known;  // one python3 run per stream
        std::string key(c.stream.begin(), c.stream.end());
        if (!known.count(key)) known[key] = reference_digests_of(c.stream);
        EXPECT_EQ(run.out, text_stream(fill_block(known[key], {})));
        EXPECT_EQ(run.status, 0);
    }
}

}  // namespace
