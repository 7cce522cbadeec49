// Input a careless or hostile user can give: paths at and past the
// platform's limit, a wildcard in the directory part, ten thousand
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

// ---- paths at the limit ----------------------------------------------------------

constexpr std::size_t kLimit = 4095;  // PATH_MAX - 1 on Linux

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

std::string too_long_message(const std::string& value) {
    return "\npath too long (at most " + std::to_string(kLimit) + " characters): " + value + "\n";
}

TEST(PathLimit, FullPathAtTheLimitIsHashedAndOneCharacterMoreIsRefused) {
    if (testing_windows_build()) GTEST_SKIP() << "the limit there is MAX_PATH";
    std::string dir = directory_of_length(kLimit - 7);
    std::string path = dir + "/f.bin";
    ASSERT_EQ(path.size(), kLimit - 1);
    write_file(path, pattern_bytes(3000, 1));
    std::string at_limit = path + "x";  // 4095 characters
    write_file(at_limit, pattern_bytes(3000, 2));
    ReferenceDigests d = reference_digests_of_file(at_limit);

    RunResult run = run_segmatch({"-f", at_limit});
    EXPECT_EQ(run.out, file_block(at_limit, d, {}));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);

    // The same name relative to its directory resolves to the same full path.
    RunOptions in_dir;
    in_dir.cwd = dir;
    run = run_segmatch({"f.binx"}, in_dir);
    EXPECT_EQ(run.out, file_block(at_limit, d, {}));
    EXPECT_EQ(run.status, 0);

    for (const std::string& word : {std::string("f.binxy"), at_limit + "y"}) {
        for (const char* option : {"-f", "-m", "-o", "-O", "-v", "-V"}) {
            SCOPED_TRACE(std::string(option) + " " + std::to_string(word.size()));
            run = run_segmatch({option, word}, in_dir);
            EXPECT_EQ(run.err, too_long_message(word));
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.status, 1);
        }
    }
}

// The batch name is used as typed, so its own length is what counts.
TEST(PathLimit, RecoveryBatchNameAtTheLimitIsTakenAndOneMoreIsRefused) {
    if (testing_windows_build()) GTEST_SKIP() << "the limit there is MAX_PATH";
    std::string dir = directory_of_length(kLimit - 12);
    std::string batch = dir + "/recover.bat";  // 4095 characters
    ASSERT_EQ(batch.size(), kLimit);
    write_file(dir + "/s.001", pattern_bytes(10, 3));
    write_text(dir + "/log.txt", "1 5 | 9 | 00\n");
    RunOptions in_dir;
    in_dir.cwd = dir;
    RunResult run = run_segmatch({"-m", "s.*", "-v", "log.txt", "-r", batch}, in_dir);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(read_text(batch), "sectgrab -i  XX  -o recover.001  -b 5  -e 10\n");

    run = run_segmatch({"-m", "s.*", "-r", batch + "x"}, in_dir);
    EXPECT_EQ(run.err, too_long_message(batch + "x"));
    EXPECT_EQ(run.status, 1);
}

// A merge pattern within the limit can still build segment paths past it
// (the listed extension is longer than the pattern's): they cannot be
// opened, and the run says so.
TEST(PathLimit, MergeSegmentPathPastTheLimitIsReportedAsUnopened) {
    if (testing_windows_build()) GTEST_SKIP() << "the limit there is MAX_PATH";
    std::string dir = directory_of_length(kLimit - 6);
    std::string pattern = dir + "/i.*";  // 4093 characters; i.001 makes 4095, i.0001 4096
    write_file(dir + "/i.001", pattern_bytes(100, 4));
    // Past the limit the file can only be made from inside its directory.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    write_file("i.0001", pattern_bytes(100, 5));
    ASSERT_EQ(chdir(here), 0);
    RunResult run = run_segmatch({"-m", pattern});
    std::string unopened = dir + "/i.0001";
    std::string order =
        "\nWARNING: " + unopened + " before " + dir + "/i.001: extensions of different widths taken in text order\n";
    EXPECT_EQ(run.out, "\n" + unopened + ": CAN'T OPEN\n" + order +
                           "\nINCOMPLETE: the final digests cover only the segments before " + unopened + "\n" +
                           final_block(reference_digests_of({}), {}));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("\nCan't open " + unopened + "\n"), std::string::npos) << run.err;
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
    EXPECT_EQ(run.out, "\n File: " + dir + "/pipe\n Can't open this file: not hashed\n");
    EXPECT_EQ(run.err, "\nCan't open " + dir + "/pipe\n");
    EXPECT_EQ(run.status, 2);

    std::vector<std::uint8_t> first = pattern_bytes(500, 7);
    write_file(dir + "/seg.001", first);
    ASSERT_EQ(mkfifo((dir + "/seg.002").c_str(), 0644), 0);
    run = run_segmatch({"-m", dir + "/seg.*"});
    EXPECT_EQ(run.out, segment_line("seg.001", md5_of(first)) + "\n" + dir + "/seg.002: CAN'T OPEN\n" +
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
        sizes.push_back(i * 7 % 200);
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
            segments.push_back({"case.00" + std::to_string(k), pattern_bytes(static_cast<std::size_t>(100 * k), 50u + k)});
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

TEST_F(HostileHashLog, EmptyLogVerifiesNothing) {
    for (Segment& s : segments) s.mark = Mark::kNotInLog;
    expect_run(run_with_log(""), "NOT VERIFIED: 0 of 4 segments match the hash log, 4 NOT IN HASHLOG\n");
    struct stat info {};
    EXPECT_NE(stat((dir + "/recover.bat").c_str(), &info), 0);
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
