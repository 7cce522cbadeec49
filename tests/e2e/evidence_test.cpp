// The files a run is given are evidence: a report or batch that names one
// of them, or another file the run writes, or a pipe or device, refuses the
// run before anything is written; segments that plainly do not make one
// image are named. After every run, each file of the folder has the digest
// it had before, and no file came or went.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/e2e/merge_expected.h"

namespace {

using namespace merge_expected;

std::string refusal(const std::string& text) { return text_stream("segmatch: " + text + ": nothing written\n"); }

// image.001 to image.003 (the last shorter), a numbered pipe log of them in
// L/, and link.txt, a second name of image.002.
class Evidence : public ::testing::Test {
protected:
    void SetUp() override {
        dir = make_temp_dir();
        segments = {{"image.001", pattern_bytes(4096, 1)},
                    {"image.002", pattern_bytes(4096, 2)},
                    {"image.003", pattern_bytes(1000, 3)}};
        lay_out(dir, segments);
        mkdir((dir + "/L").c_str(), 0755);
        std::string log;
        for (std::size_t k = 0; k < segments.size(); ++k) {
            log += std::to_string(k + 1) + " 0 | 1 | " + md5_of(segments[k].data) + "\n";
        }
        write_text(dir + "/L/num.log", log);
        ASSERT_EQ(link((dir + "/image.002").c_str(), (dir + "/link.txt").c_str()), 0);
        in_dir.cwd = dir;
    }

    // Runs each case in the folder: refused with its line, status 1, nothing
    // on standard output and no file changed.
    void expect_refused(const std::vector<std::pair<std::vector<std::string>, std::string>>& cases) {
        const std::map<std::string, std::string> before = folder_digests(dir);
        for (const auto& [args, err] : cases) {
            SCOPED_TRACE(args[1] + " " + args[3]);
            RunResult run = run_segmatch(args, in_dir);
            EXPECT_EQ(run.err, err);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(folder_digests(dir), before);
        }
    }

    std::string path(const std::string& name) const { return shown_path(dir + "/" + name); }

    std::string dir;
    std::vector<Segment> segments;
    RunOptions in_dir;
};

TEST_F(Evidence, AReportOrBatchThatNamesAnotherFileOfTheRunIsRefused) {
    std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-m", "image.*", "-o", "image.002"},
         refusal("the report file " + path("image.002") + " is a segment of the image")},
        {{"-m", "image.*", "-v", "L/num.log", "-r", "image.003"},
         refusal("the recovery batch image.003 is a segment of the image")},
        {{"-m", "image.*", "-v", "L/num.log", "-r", "L/num.log"}, refusal("the recovery batch L/num.log is the hash log")},
        // Not even the run header is written.
        {{"-m", "image.*", "-O", "L/num.log", "-v", "L/num.log"},
         refusal("the report file " + path("L/num.log") + " is the hash log")},
        {{"-f", "image.*", "-o", "link.txt"},
         refusal("the report file " + path("link.txt") + " is one of the files to hash, " + path("image.002"))},
        // Neither is there yet: one new file by its full path.
        {{"-m", "image.*", "-o", "new.txt", "-r", "new.txt"},
         refusal("the report file " + path("new.txt") + " is the recovery batch")},
    };
    if (testing_windows_build()) {
        cases.push_back({{"-m", "image.*", "-o", "NEW.TXT", "-r", "new.txt"},
                         refusal("the report file " + path("NEW.TXT") + " is the recovery batch")});
    }
    expect_refused(cases);
}

TEST_F(Evidence, AReportOrBatchThatIsNoRegularFileIsRefused) {
    std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-m", "image.*", "-o", "L"}, refusal("the report file " + path("L") + " is a directory, not a regular file")},
    };
    if (!testing_windows_build()) {
        // A pipe that nobody reads held the run forever at the first mismatch.
        ASSERT_EQ(mkfifo((dir + "/b.fifo").c_str(), 0644), 0);
        write_text(dir + "/L/bad.log", "1 0 | 1 | " + std::string(32, '0') + "\n");
        cases.push_back({{"-m", "image.*", "-v", "L/bad.log", "-r", "b.fifo"},
                         refusal("the recovery batch b.fifo is a named pipe, not a regular file")});
        int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::string socket_path = dir + "/s.sock";
        ASSERT_LT(socket_path.size(), sizeof address.sun_path);
        socket_path.copy(address.sun_path, socket_path.size());
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        cases.push_back({{"-t", "10", "-o", "s.sock"},
                         refusal("the report file " + path("s.sock") + " is a socket, not a regular file")});
        cases.push_back({{"-m", "image.*", "-r", "/dev/full"},
                         refusal("the recovery batch /dev/full is a device, not a regular file")});
        expect_refused(cases);
        close(listener);
    } else {
        expect_refused(cases);
    }

    // The null device takes both, and the run goes on.
    std::string null_device = testing_windows_build() ? "NUL" : "/dev/null";
    write_text(dir + "/L/bad.log", "1 0 | 1 | " + md5_of(segments[0].data) + "\n2 0 | 1 | " + std::string(32, '0') +
                                       "\n3 0 | 1 | " + md5_of(segments[2].data) + "\n");
    const std::map<std::string, std::string> before = folder_digests(dir);
    RunResult run = run_segmatch({"-m", "image.*", "-v", "L/bad.log", "-o", null_device, "-r", null_device}, in_dir);
    segments[1].mark = Mark::kMismatch;
    EXPECT_EQ(mask_clock(run.err),
              text_stream(expected_status(segments) + "NOT VERIFIED: 2 of 3 segments match the hash log, 1 MISMATCH\n"));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(folder_digests(dir), before);
}

// A segment cut short and an empty one among whole ones; the first segment
// given for the image. No report file: nothing in the folder changes.
TEST(PlainlyIncompleteImages, AreNamedOnBothStreamsAndFailTheRun) {
    std::string dir = make_temp_dir();
    std::vector<Segment> segments = {{"image.001", pattern_bytes(65536, 1)}, {"image.002", pattern_bytes(1000, 2)},
                                     {"image.003", pattern_bytes(65536, 3)}, {"image.004", {}},
                                     {"image.005", pattern_bytes(65536, 5)}, {"image.006", pattern_bytes(10, 6)}};
    lay_out(dir, segments);
    const std::map<std::string, std::string> before = folder_digests(dir);
    RunOptions in_dir;
    in_dir.cwd = dir;

    RunResult run = run_segmatch({"-m", "image.*"}, in_dir);
    std::string said = "\nWARNING: image.002 holds 1,000 bytes, the segments before and after it 65,536\n"
                       "\nWARNING: image.004 is empty\n";
    EXPECT_EQ(mask_clock(run.err), text_stream(status_with(segments, said)));
    EXPECT_EQ(run.out, text_stream(report_with(segments, dir, said)));
    EXPECT_EQ(run.status, 2);

    run = run_segmatch({"-m", "image.001"}, in_dir);
    std::vector<Segment> first = {segments[0]};
    said = "\nWARNING: the pattern matched image.001 alone; image.002 ... image.006 lie beside it: give image.* to "
           "hash them all\n";
    EXPECT_EQ(mask_clock(run.err), text_stream(status_with(first, said)));
    EXPECT_EQ(run.out, text_stream(report_with(first, dir, said)));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(folder_digests(dir), before);
}

}  // namespace
