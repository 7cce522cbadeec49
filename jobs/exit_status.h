// The program's exit statuses.
#pragma once

// The run reached its mode and every input was hashed whole (hash-log
// mismatches included), or the usage screen was shown.
constexpr int kExitSuccess = 0;
// The command line was refused, or names a file that the run may not
// write (one it reads, a pipe, a device).
constexpr int kExitRefused = 1;
// The run went through but something could not be hashed, read or written.
constexpr int kExitIncomplete = 2;
