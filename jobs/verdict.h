// The line that closes the status stream of a merge run with a hash log:
// what the check found, at a glance.
#pragma once

#include <cstdint>
#include <string>

// What the segments of one run gave against the hash log. Every listed
// segment is in exactly one of the four counts.
struct VerificationCounts {
    std::int64_t segments = 0;    // listed
    std::int64_t matched = 0;
    std::int64_t mismatched = 0;
    std::int64_t not_in_log = 0;  // past the log's end
    std::int64_t not_read = 0;    // the run stopped before them (one could not be opened)
    // A log that gives digests of the whole image will add its totals here.
};

// "Verified: <matched> of <segments> segments match the hash log", then
// ", <n> MISMATCH", ", <n> NOT IN HASHLOG" and ", <n> NOT READ" for the
// counts that are not 0, and a line end.
std::string verification_verdict(const VerificationCounts& counts);
