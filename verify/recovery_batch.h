// The batch of re-capture commands for segments that did not match.
#pragma once

#include <cstdint>
#include <string>

// What -r asks for: a command for every segment that does not match.
struct RecoveryRequest {
    bool on = false;          // -r given
    std::string batch_name;   // exactly as typed
};

// One command line for the imaging tool, "\n" included. `segment` is 1 or
// more and is written with at least three digits; `end` is never negative.
std::string recovery_command(std::int64_t segment, std::int64_t begin, std::int64_t end);

// Appends that command to the batch file `batch_name` (created when absent),
// opening and closing the file around it. False when it could not be opened,
// written or closed.
bool append_recovery_command(const std::string& batch_name, std::int64_t segment,
                             std::int64_t begin, std::int64_t end);
