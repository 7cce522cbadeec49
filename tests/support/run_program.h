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
    std::vector<int> closed_descriptors;      // standard descriptors closed at the start (its capture stays "")
    int open_files_limit = 0;                 // the child's limit of open descriptors; 0 keeps the test's own
    bool one_stream = false;                  // standard error joins standard output (2>&1): all in `out`
};

RunResult run_segmatch(const std::vector<std::string>& args, const RunOptions& options = {});

// Several runs started together, each with its own words, and waited for
// together: for runs that write to one file at the same time.
std::vector<RunResult> run_segmatch_together(const std::vector<std::vector<std::string>>& runs,
                                             const RunOptions& options = {});

// True when the program under test is the Windows build.
bool testing_windows_build();

// A path as the program under test prints it (Z:\... under Wine).
std::string shown_path(const std::string& posix_path);

// Text as the program under test writes it to a text stream (CR LF on Windows).
std::string text_stream(const std::string& text);

// A zone name as the program under test takes it from TZ (EST5EDT gives EST
// and EDT). Under Wine only the first two letters: Wine's C runtime keeps two
// of the three that Windows keeps.
std::string tz_zone_name(const std::string& name);
