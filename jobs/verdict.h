// The line that closes the status stream of a merge run with a hash log:
// what the check found, at a glance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "verify/log_model.h"

// What the segments of one run gave against the hash log. Every listed
// segment is in exactly one of the four counts.
struct VerificationCounts {
    std::int64_t segments = 0;    // listed
    std::int64_t matched = 0;
    std::int64_t mismatched = 0;
    std::int64_t not_in_log = 0;  // past the log's end
    std::int64_t not_read = 0;    // the run stopped before them (one could not be opened)
    // False when the log vouches for the whole image alone (totals only):
    // its segments carry no mark, and the counts say nothing.
    bool segments_checked = true;
    // The log's totals against the final digests ("TOTAL MD5 MATCHES", ...).
    std::vector<std::string> totals;
};

// Counts one segment's mark.
void count_match(SegmentMatch match, VerificationCounts& counts);

// "Verified: <matched> of <segments> segments match the hash log", then
// ", <n> MISMATCH", ", <n> NOT IN HASHLOG" and ", <n> NOT READ" for the
// counts that are not 0, then the totals' verdicts, and a line end. With
// totals only: "Verified: " and the totals' verdicts.
std::string verification_verdict(const VerificationCounts& counts);
