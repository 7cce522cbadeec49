// Runs the built program the way a user would: one command, standard input
// closed, both output streams and the exit status captured. The same tests
// run against the native build and against segmatch.exe under Wine; every
// difference between the two lives here.
#pragma once

#include <map>
#include <string>
#include <vector>

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;
};

struct RunOptions {
    std::string cwd;                          // "" keeps the test's own directory
    std::map<std::string, std::string> env;   // added to the environment
    std::string stdin_text;                   // "" means stdin is /dev/null
};

RunResult run_segmatch(const std::vector<std::string>& args, const RunOptions& options = {});

// True when the program under test is the Windows build.
bool testing_windows_build();

// A path as the program under test prints it (Z:\... under Wine).
std::string shown_path(const std::string& posix_path);

// Text as the program under test writes it to a text stream (CR LF on Windows).
std::string text_stream(const std::string& text);
