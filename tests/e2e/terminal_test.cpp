// The program in a real terminal (tmux), as a person at the keyboard sees it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/reference.h"
#include "tests/support/run_program.h"
#include "tests/support/terminal.h"

namespace {

std::string program() {
    const char* bin = std::getenv("SEGMATCH_BIN");
    return bin ? bin : "segmatch";
}

class Terminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (testing_windows_build()) GTEST_SKIP() << "a POSIX terminal";
        if (!TerminalPane::available()) GTEST_SKIP() << "tmux is not installed";
    }
};

// A mistyped option shows the usage screen, whose clear between the pages
// must leave what the terminal showed before in its history.
TEST_F(Terminal, UsageScreenClearKeepsTheHistory) {
    TerminalPane pane(100, 30);
    pane.run("seq 1001 1100");
    pane.wait_for_prompt();
    pane.run(program() + " -x");
    pane.wait_for([](const std::string& s) { return s.find("hit return to continue") != std::string::npos; });
    pane.run("");
    std::string screen = pane.wait_for_prompt();
    EXPECT_NE(screen.find("Will compare linux dcfldd hashlog outputs"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("hit return to continue"), std::string::npos) << "the first page is cleared away";
    std::string history = pane.history();
    EXPECT_NE(history.find("\n1001\n1002\n"), std::string::npos) << history;
    EXPECT_NE(history.find("segmatch: unknown option -x\n"), std::string::npos) << history;
}

// ---- the console, either build -------------------------------------------------
// The Windows build runs under Wine in the same terminal, which Wine makes
// its console.

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TerminalPane::available()) GTEST_SKIP() << "tmux is not installed";
        dir_ = make_temp_dir();
    }

    // The shell's command that runs the program under test in `dir_`.
    std::string command(const std::string& arguments) const {
        std::string run = program() + " " + arguments;
        if (testing_windows_build()) {
            const char* prefix = std::getenv("WINEPREFIX");
            const char* wine = std::getenv("SEGMATCH_WINE");
            run = "WINEPREFIX=" + std::string(prefix ? prefix : "") + " WINEDEBUG=-all LC_ALL=C.UTF-8 " +
                  std::string(wine ? wine : "wine") + " " + run;
        }
        return "cd " + dir_ + " && " + run;
    }

    std::string dir_;
};

// Output to a file is not a user at the screen: the usage screen comes
// whole, at once, without a key pressed or the console cleared.
TEST_F(Console, UsageWithItsOutputRedirectedEndsAtOnce) {
    TerminalPane pane(100, 30);
    std::vector<std::string> words = {"-h"};
    if (testing_windows_build()) words.push_back("/?");
    for (const std::string& word : words) {
        SCOPED_TRACE(word);
        pane.run(command(word + " > help.txt") + "; echo ended $?");
        std::string screen = pane.wait_for_prompt(std::chrono::seconds(60));
        EXPECT_NE(screen.find("ended 0"), std::string::npos) << screen;
        std::string help = read_text(dir_ + "/help.txt");
        EXPECT_NE(help.find("hit return to continue"), std::string::npos);
        EXPECT_NE(help.find("Will compare linux dcfldd hashlog outputs"), std::string::npos);
        EXPECT_EQ(help.find_first_of("\f\x1b"), std::string::npos) << "no clearing in the file";
    }
}

// At the console, /? is Windows' own way to ask for the usage screen, which
// waits there for a key between its pages.
TEST_F(Console, HelpWordOfWindowsWaitsForAKeyAtTheConsole) {
    if (!testing_windows_build()) GTEST_SKIP() << "/? is a path on POSIX";
    TerminalPane pane(100, 30);
    pane.run(command("/?"));
    pane.wait_for([](const std::string& screen) { return screen.find("hit return to continue") != std::string::npos; });
    pane.press("Enter");
    std::string screen = pane.wait_for_prompt();
    EXPECT_NE(screen.find("Will compare linux dcfldd hashlog outputs"), std::string::npos) << screen;
}

// Names show as they are, whatever the console's code page: the Windows
// build writes them through the console's wide output.
TEST_F(Console, NamesShowAsTheyAre) {
    for (const char* name : {"Дело.dd", "证据.dd"}) write_text(dir_ + "/" + name, name);
    TerminalPane pane(100, 30);
    pane.run(command("-f '*.dd'"));
    std::string screen = pane.wait_for_prompt();
    EXPECT_NE(screen.find("Дело.dd\n MD5        "), std::string::npos) << screen;
    EXPECT_NE(screen.find("证据.dd\n MD5        "), std::string::npos) << screen;
}

// Ctrl+C while the live line shows: the line is taken off the screen, the
// report says the run was cut short, and the shell sees an interrupted
// program (130 for SIGINT; STATUS_CONTROL_C_EXIT's low byte under Wine).
TEST_F(Console, CtrlCTakesTheLiveLineOffAndEndsTheRunAsInterrupted) {
    write_text(dir_ + "/disk.dd", "");
    std::filesystem::resize_file(dir_ + "/disk.dd", std::uint64_t{64} << 30);
    TerminalPane pane(100, 30);
    pane.run(command("-o report.txt -f disk.dd"));
    pane.wait_for([](const std::string& screen) { return screen.find("MB/s") != std::string::npos; });
    pane.press("C-c");
    std::string screen = pane.wait_for_prompt();
    EXPECT_EQ(screen.find("MB/s"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\nINTERRUPTED: the run was stopped before its end\n"), std::string::npos) << screen;
    pane.run("echo status $?");
    screen = pane.wait_for_prompt();
    EXPECT_NE(screen.find("status " + std::to_string(interrupted_status(SIGINT))), std::string::npos) << screen;
    EXPECT_EQ(read_text(dir_ + "/report.txt"),
              text_stream("\nINTERRUPTED: the run was stopped before its end\n"));
}

// ---- live progress ------------------------------------------------------------

// Multi-gigabyte sparse inputs, so that a run lasts seconds: one file for
// per-file mode and three segments for merge mode.
class LiveProgress : public Terminal {
protected:
    void SetUp() override {
        Terminal::SetUp();
        if (IsSkipped()) return;
        dir_ = make_temp_dir();
        std::filesystem::resize_file(make_empty(dir_ + "/disk.dd"), std::uint64_t{2} << 30);
        for (const char* extension : {".001", ".002", ".003"}) {
            std::filesystem::resize_file(make_empty(dir_ + "/image" + extension), std::uint64_t{512} << 20);
        }
        // One script for both runs, so that the two command lines differ in
        // one word alone: "live" leaves standard error on the terminal,
        // "pipe" sends both streams through cat, which the program cannot
        // tell from a file.
        write_text(dir_ + "/run", "cd " + dir_ + " || exit 1\n" +
                                      "if [ \"$1\" = pipe ]; then shift; " + program() + " \"$@\" 2>&1 | cat; " +
                                      "else shift; " + program() + " \"$@\"; fi\n");
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    static std::string make_empty(const std::string& path) {
        write_text(path, "");
        return path;
    }

    // The whole pane, history included, after `arguments` ran with standard
    // error as `how` ("live" or "pipe"), under a screenful of earlier output
    // so that the run scrolls; `during` gets a screen seen while it ran
    // that shows a rate.
    std::string run_in_pane(const std::string& how, const std::string& arguments, std::string* during = nullptr) {
        TerminalPane pane(90, 12);
        pane.run("seq 1 30");
        pane.wait_for_end();
        pane.run("sh " + dir_ + "/run " + how + " " + arguments);
        if (during) {
            *during = pane.wait_for([](const std::string& screen) { return screen.find("MB/s") != std::string::npos; });
        }
        return pane.wait_for_end(std::chrono::minutes(5));
    }

    // The same text whichever way standard error went, and whatever the
    // clock said.
    static std::string masked(std::string text) {
        text = std::regex_replace(text, std::regex(" (live|pipe) "), " HOW ");
        return std::regex_replace(text, std::regex("[0-9]+ mins\\. [0-9]+ secs\\."), "# mins. ## secs.");
    }

    std::string dir_;
};

// While the run goes the pane shows its percent and rate; once it is over,
// the pane holds, column for column and line for line, what the same run
// leaves when standard error is not a terminal.
TEST_F(LiveProgress, ScreenAfterTheRunIsTheOneWithoutIt) {
    struct Case {
        const char* what;
        std::string arguments;
        std::vector<std::string> shown;  // on the screen while it runs
    };
    const Case cases[] = {
        // The hash log's note leaves the cursor in the middle of its row.
        {"per-file mode after a note, report on the terminal", "-v missing.log -f disk.dd", {"% ", " left"}},
        {"merge mode, report to a file", "-m 'image.*' -o report.txt",
         {"\n segment ", " of 536,870,912 bytes", "\n image   ", " of 1,610,612,736 bytes", " left"}},
        {"merge mode, report on the terminal", "-m 'image.*' -C", {"\n segment ", "\n image   "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string during;
        std::string live = run_in_pane("live", c.arguments, &during);
        for (const std::string& text : c.shown) EXPECT_NE(during.find(text), std::string::npos) << text << "\n" << during;
        std::string piped = run_in_pane("pipe", c.arguments);
        EXPECT_EQ(piped.find("MB/s"), std::string::npos) << piped;
        EXPECT_NE(piped.find(" File: "), std::string::npos) << piped;
        EXPECT_EQ(masked(live), masked(piped));
    }
}

}  // namespace
