// The live progress line: its text, and what it writes to a terminal (a
// pseudo-terminal here, read back byte for byte) with a clock the tests move
// by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "stream/feeder.h"
#include "jobs/live_line.h"
#include "tests/support/reference.h"

namespace {

TEST(ProgressText, Forms) {
    struct Case {
        std::uint64_t done, size, elapsed_ms;
        bool with_bytes;
        const char* text;
    };
    const Case cases[] = {
        {131072, 1000000, 250, true, " 13%  131,072 of 1,000,000 bytes  0.5 MB/s  0:02 left"},
        {131072, 1000000, 250, false, " 13%  0.5 MB/s  0:02 left"},
        {1234567890, 3221225472, 1734, true, " 38%  1,234,567,890 of 3,221,225,472 bytes  712 MB/s  0:03 left"},
        // Too early for a rate; the start of a stream.
        {65536, 1000000, 249, true, "  6%  65,536 of 1,000,000 bytes"},
        {0, 1000000, 1000, true, "  0%  0 of 1,000,000 bytes"},
        // Never 100% before the last byte, and no time left after it.
        {999999, 1000000, 1000, true, " 99%  999,999 of 1,000,000 bytes  1.0 MB/s  0:01 left"},
        {1000000, 1000000, 1000, true, " 100%  1,000,000 of 1,000,000 bytes  1.0 MB/s"},
        // A size not known, or one the stream grew past: bytes and rate alone.
        {524288, 0, 500, true, " 524,288 bytes  1.0 MB/s"},
        {524288, 0, 500, false, " 1.0 MB/s"},
        {2000000, 1000000, 1000, true, " 2,000,000 bytes  2.0 MB/s"},
        // Hours of work left; rates of one and of several digits.
        {1000000, 3601000000, 1000, false, "  0%  1.0 MB/s  1:00:00 left"},
        {1000000, 1000000000000, 1000, false, "  0%  1.0 MB/s  277:46:39 left"},
        {9949999, 20000000, 1000, false, " 49%  9.9 MB/s  0:02 left"},
        {9950000, 20000000, 1000, false, " 49%  10 MB/s  0:02 left"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(progress_text(c.done, c.size, c.elapsed_ms, c.with_bytes), c.text) << c.done << " of " << c.size;
    }
}

// A pseudo-terminal of `columns` columns in raw mode, so that what the
// program writes reads back from the other side unchanged.
class PseudoTerminal {
public:
    explicit PseudoTerminal(unsigned short columns) {
        main_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (main_ < 0 || grantpt(main_) != 0 || unlockpt(main_) != 0) throw std::runtime_error("no pty");
        int side = open(ptsname(main_), O_RDWR | O_NOCTTY);
        termios mode {};
        tcgetattr(side, &mode);
        cfmakeraw(&mode);
        tcsetattr(side, TCSANOW, &mode);
        winsize size {};
        size.ws_row = 24;
        size.ws_col = columns;
        ioctl(main_, TIOCSWINSZ, &size);
        stream_ = fdopen(side, "w");
        std::setvbuf(stream_, nullptr, _IONBF, 0);
        fcntl(main_, F_SETFL, O_NONBLOCK);
    }
    ~PseudoTerminal() {
        std::fclose(stream_);
        close(main_);
    }
    std::FILE* stream() const { return stream_; }

    // What was written since the last call.
    std::string written() {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(main_, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

private:
    int main_ = -1;
    std::FILE* stream_ = nullptr;
};

const std::string kSave = "\0337", kRestore = "\0338", kBlankToEnd = "\033[K";

// The text on the cursor's row.
std::string at_cursor(const std::string& text) { return kSave + text + kBlankToEnd + kRestore; }

// The two rows under the cursor's: made (scrolling at the foot of the
// screen), the cursor saved, the rows written, the cursor back.
std::string under(const std::string& segment, const std::string& image) {
    return "\033D\033D\033[2A" + kSave + "\r\n" + segment + kBlankToEnd + "\r\n" + image + kBlankToEnd + kRestore;
}

class LiveLineOnTerminal : public ::testing::Test {
protected:
    void SetUp() override { setenv("TERM", "xterm", 1); }

    // A line on `terminal`, its clock at `now_`; `column` as the run's text
    // left the cursor.
    LiveLine line_on(PseudoTerminal& terminal, std::size_t column = 0) {
        RunOutput out;
        out.status = terminal.stream();
        out.cursor_column = column;
        return LiveLine(out, [this] {
            ++clock_reads_;
            return now_;
        });
    }

    std::uint64_t now_ = 1000;
    int clock_reads_ = 0;
};

// Per-file mode: on the cursor's row, a few times a second from the first
// chunk on, and blanked when the input ends.
TEST_F(LiveLineOnTerminal, CursorRowIsRedrawnEveryQuarterSecondAndBlankedAtTheEnd) {
    PseudoTerminal terminal(80);
    LiveLine line = line_on(terminal);
    line.start(1000000);
    line.advance(65536);
    now_ = 1249;
    line.advance(65536);
    EXPECT_EQ(terminal.written(), "") << "nothing in the first quarter second";
    now_ = 1250;
    line.advance(65536);
    EXPECT_EQ(terminal.written(), at_cursor(" 19%  196,608 of 1,000,000 bytes  0.8 MB/s  0:02 left"));
    now_ = 1499;
    line.advance(65536);
    EXPECT_EQ(terminal.written(), "");
    now_ = 1500;
    line.advance(65536);
    EXPECT_EQ(terminal.written(), at_cursor(" 32%  327,680 of 1,000,000 bytes  0.7 MB/s  0:02 left"));
    line.end();
    EXPECT_EQ(terminal.written(), kBlankToEnd);
    EXPECT_EQ(clock_reads_, 5) << "one reading a chunk";

    // A short input after it is never shown, and leaves nothing to blank.
    line.start(65536);
    line.advance(65536);
    line.end();
    EXPECT_EQ(terminal.written(), "");
}

// The text keeps off the row's last column, after the column the run's
// own text left the cursor in: in full, without the byte counts, or not
// at all.
TEST_F(LiveLineOnTerminal, CursorRowTextFitsWhatIsLeftOfTheRow) {
    struct Case {
        unsigned short columns;
        std::size_t column;
        std::string shown;
    };
    const Case cases[] = {
        {54, 0, at_cursor(" 13%  131,072 of 1,000,000 bytes  0.5 MB/s  0:02 left")},
        {53, 0, at_cursor(" 13%  0.5 MB/s  0:02 left")},
        {80, 54, at_cursor(" 13%  0.5 MB/s  0:02 left")},
        {80, 55, ""},
        {80, 200, ""},
    };
    for (const Case& c : cases) {
        PseudoTerminal terminal(c.columns);
        now_ = 1000;
        LiveLine line = line_on(terminal, c.column);
        line.start(1000000);
        line.advance(65536);
        now_ = 1250;
        line.advance(65536);
        EXPECT_EQ(terminal.written(), c.shown) << c.columns << " columns from " << c.column;
        line.end();
        EXPECT_EQ(terminal.written(), c.shown.empty() ? "" : kBlankToEnd);
    }
}

// A size that is not known shows the bytes and the rate.
TEST_F(LiveLineOnTerminal, UnknownSizeShowsBytesAndRate) {
    PseudoTerminal terminal(80);
    LiveLine line = line_on(terminal);
    line.start(0);
    line.advance(65536);
    now_ = 1500;
    line.advance(458752);
    EXPECT_EQ(terminal.written(), at_cursor(" 524,288 bytes  1.0 MB/s"));
}

// Merge mode: the segment's and the image's rows under the status row,
// made by scrolling where the screen ends. The image's quarter seconds run
// on over short segments, and once up the rows stay up from one segment to
// the next.
TEST_F(LiveLineOnTerminal, MergeRowsGoUnderTheStatusRowAndFollowTheImage) {
    PseudoTerminal terminal(80);
    LiveLine line = line_on(terminal);
    line.follow_image(3000000);
    line.start(100000);
    line.advance(100000);
    line.end();
    EXPECT_EQ(terminal.written(), "");

    line.start(1000000);
    now_ = 1100;
    line.advance(100000);
    now_ = 1250;
    line.advance(300000);
    EXPECT_EQ(terminal.written(), under(" segment 40%  400,000 of 1,000,000 bytes",
                                        " image   16%  500,000 of 3,000,000 bytes  2.0 MB/s  0:02 left"));
    line.end();
    const std::string blank_rows = "\033[B\033[2K\033[B\033[2K\033[2A";
    EXPECT_EQ(terminal.written(), blank_rows);

    now_ = 1300;
    line.start(1900000);
    line.advance(65536);
    EXPECT_EQ(terminal.written(), under(" segment  3%  65,536 of 1,900,000 bytes",
                                        " image   18%  565,536 of 3,000,000 bytes  1.9 MB/s  0:02 left"));
    line.end();
    EXPECT_EQ(terminal.written(), blank_rows);
}

// Taken off the screen in the middle of an input (for a report line to go
// where it stood), and back at the next redraw with the counts run on.
TEST_F(LiveLineOnTerminal, HiddenRowsComeBackAtTheNextRedraw) {
    PseudoTerminal terminal(80);
    LiveLine line = line_on(terminal);
    line.hide();
    EXPECT_EQ(terminal.written(), "") << "nothing shown, nothing to take away";
    line.follow_image(2000000);
    line.start(2000000);
    line.advance(100000);
    now_ = 1250;
    line.advance(400000);
    EXPECT_EQ(terminal.written(), under(" segment 25%  500,000 of 2,000,000 bytes  2.0 MB/s  0:01 left",
                                        " image   25%  500,000 of 2,000,000 bytes  2.0 MB/s  0:01 left"));
    const std::string blank_rows = "\033[B\033[2K\033[B\033[2K\033[2A";
    line.hide();
    EXPECT_EQ(terminal.written(), blank_rows);
    now_ = 1499;
    line.advance(500000);
    EXPECT_EQ(terminal.written(), "") << "not before the next quarter second";
    now_ = 1500;
    line.advance(500000);
    EXPECT_EQ(terminal.written(), under(" segment 75%  1,500,000 of 2,000,000 bytes  3.0 MB/s  0:01 left",
                                        " image   75%  1,500,000 of 2,000,000 bytes  3.0 MB/s  0:01 left"));
    line.end();
    EXPECT_EQ(terminal.written(), blank_rows);
}

// Standard error as a file: not a byte, and not a reading of the clock.
TEST_F(LiveLineOnTerminal, NothingWithoutATerminal) {
    std::FILE* file = std::tmpfile();
    RunOutput out;
    out.status = file;
    LiveLine line(out, [this] {
        ++clock_reads_;
        return now_;
    });
    line.follow_image(1000000);
    line.start(1000000);
    for (int chunk = 0; chunk < 10; ++chunk) {
        now_ += 1000;
        line.advance(65536);
    }
    line.end();
    EXPECT_EQ(std::ftell(file), 0);
    EXPECT_EQ(clock_reads_, 0);
    std::fclose(file);
}

// A terminal that takes no cursor moves is no terminal for it.
TEST_F(LiveLineOnTerminal, DumbTerminalGetsNothing) {
    setenv("TERM", "dumb", 1);
    PseudoTerminal terminal(80);
    LiveLine line = line_on(terminal);
    line.start(1000000);
    now_ = 2000;
    line.advance(65536);
    line.end();
    EXPECT_EQ(terminal.written(), "");
}

// The feeder blanks the line before it returns, when the input was read to
// its end and when a read failed part-way, so that the mode's next words
// never land beside it.
TEST_F(LiveLineOnTerminal, FeederBlanksTheLineWhateverTheEndOfTheInput) {
    std::string dir = make_temp_dir();
    std::string path = dir + "/input.bin";
    write_file(path, pattern_bytes(6 * kChunkSize, 7));
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failed read" : "whole input");
        const InputFaults faults{nullptr, [fail](const std::string&, std::uint64_t offset) {
                                     return fail && offset == 4 * kChunkSize;
                                 }};
        PseudoTerminal terminal(80);
        now_ = 1000;
        // Each reading of the clock a second later: every chunk draws.
        LiveLine ticking(RunOutput{nullptr, terminal.stream(), 0}, [this] { return now_ += 1000; });
        StreamFeeder feeder(DigestChoice{}, HashingThreads{}, &ticking);
        Input input = open_input(path, faults);
        EXPECT_EQ(feeder.hash_input(input), !fail);
        std::string written = terminal.written();
        EXPECT_NE(written.find(" of 393,216 bytes  "), std::string::npos) << "the size of the open input\n" << written;
        EXPECT_EQ(written.substr(written.size() - kBlankToEnd.size()), kBlankToEnd) << written;
        EXPECT_EQ(written.find(kBlankToEnd + kBlankToEnd), std::string::npos) << "blanked once, at the end";
        feeder.finish();
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
