// The program's exit statuses, so that a batch file or a shell can tell a
// good run from a bad one without reading its output.
#pragma once

// The run reached its mode, every input was hashed whole and, when checked
// against a hash log or list, every check passed; or the usage screen was
// shown.
constexpr int kExitSuccess = 0;
// The command line was refused, or names a file that the run may not
// write (one it reads, a pipe, a device).
constexpr int kExitRefused = 1;
// The run went through but something could not be hashed, read or written,
// or its input is in doubt (a warning was given).
constexpr int kExitIncomplete = 2;
// The check against the hash log or list found a difference: a mismatch,
// an input or window the log lacks or lists beyond the input, another
// length, a total that differs. It wins over kExitIncomplete.
constexpr int kExitDifference = 3;

// The status of a run that found a difference or not, and had something
// to say about what it could not read.
constexpr int run_status(bool difference, bool incomplete) {
    return difference ? kExitDifference : incomplete ? kExitIncomplete : kExitSuccess;
}
