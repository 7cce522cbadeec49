// The program in a real terminal (tmux), as a person at the keyboard sees it.
#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace
