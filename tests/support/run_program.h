// Runs the built program the way a user would: one command, standard input
// closed, both output streams and the exit status captured. The same tests
// run against the native build and against segmatch.exe under Wine; every
// difference between the two lives here.
#pragma once

#include <functional>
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
    // The child's largest file in bytes: a write to a file past it fails, as
    // on a full disk (POSIX builds only: Wine writes files of its own). -1
    // keeps the test's own.
    long long file_size_limit = -1;
    bool one_stream = false;                  // standard error joins standard output (2>&1): all in `out`
};

RunResult run_segmatch(const std::vector<std::string>& args, const RunOptions& options = {});

// Several runs started together, each with its own words, and waited for
// together: for runs that write to one file at the same time.
std::vector<RunResult> run_segmatch_together(const std::vector<std::vector<std::string>>& runs,
                                             const RunOptions& options = {});

// Starts the program, waits until `ready` holds for its process id (asked
// every few milliseconds, for a minute at most), sends it `signal_number`
// and waits for its end: a user pressing Ctrl+C (SIGINT) in the middle of
// a run.
RunResult run_segmatch_interrupted(const std::vector<std::string>& args, const RunOptions& options,
                                   const std::function<bool(int pid)>& ready, int signal_number);

// The status a shell sees for a run that `signal_number` interrupted: the
// signal's own (128 + its number) from the POSIX build; the low byte of
// STATUS_CONTROL_C_EXIT from the Windows build, as Wine hands it on.
int interrupted_status(int signal_number);

// True when the program under test is the Windows build.
bool testing_windows_build();

// A path as the program under test prints it (Z:\... under Wine).
std::string shown_path(const std::string& posix_path);

// The system's reason for a name that is not there, as the program under
// test words it: "no such file or directory", or Windows' "file not found".
std::string not_found_reason();

// Text as the program under test writes it to a text stream (CR LF on Windows).
std::string text_stream(const std::string& text);

// A zone name as the program under test takes it from TZ (EST5EDT gives EST
// and EDT). Under Wine only the first two letters: Wine's C runtime keeps two
// of the three that Windows keeps.
std::string tz_zone_name(const std::string& name);
