// The verdict of a run that checked its inputs against a hash log or list:
// what was found, counted, and the one line that says it ("Verified: ..."
// or "NOT VERIFIED: ..."), closing the status stream and the report. Merge
// mode counts segments against a hash log; per-file mode can count files
// against a hash list with the same counts and other words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "verify/log_model.h"

// What the verdict calls the things checked and what they are checked
// against.
struct VerdictWords {
    const char* one;         // "segment"
    const char* many;        // "segments"
    const char* list;        // "hash log"
    const char* missing;     // "SEGMENT MISSING": listed, not there
    const char* not_listed;  // "SEGMENT NOT IN LOG": there, not listed
};
inline constexpr VerdictWords kSegmentWords{"segment", "segments", "hash log", "SEGMENT MISSING",
                                            "SEGMENT NOT IN LOG"};

// One of the log's totals against the final digest of its algorithm.
struct TotalVerdict {
    enum class Outcome { kMatches, kMismatch, kNotChecked };
    std::string text;  // "TOTAL MD5 MATCHES", "TOTAL SHA-1 MISMATCH", "TOTALS NOT CHECKED"
    Outcome outcome = Outcome::kMatches;
};

// What the checks of one run found. Every input listed is in exactly one
// of matched, mismatched, not_in_log and not_read.
struct VerificationCounts {
    std::int64_t items = 0;  // listed
    std::int64_t matched = 0;
    std::int64_t mismatched = 0;
    std::int64_t not_in_log = 0;  // no digest of it in the log
    std::int64_t not_read = 0;    // the run stopped before them (one could not be opened)
    std::int64_t past_end = 0;    // windows of the log that lie past the bytes read
    std::int64_t missing = 0;     // named by the log, not found
    std::int64_t not_listed = 0;  // found, not named by a log that names every one
    std::int64_t length_mismatch = 0;  // the log states another length
    std::int64_t not_checked = 0;      // digests of the log that could not be checked
    // False when the log vouches for the whole image alone (totals only):
    // its inputs carry no mark, and the item counts say nothing.
    bool items_checked = true;
    std::vector<TotalVerdict> totals;
};

// Counts one input's mark.
void count_match(SegmentMatch match, VerificationCounts& counts);

// Whether the checks found a difference between the inputs and the log.
bool found_difference(const VerificationCounts& counts);
// Whether the run may say "Verified:": some check was made, every check
// was made and passed, and nothing was left unread.
bool verified(const VerificationCounts& counts);

// "Verified: <matched> of <items> segments match the hash log" and the
// totals' verdicts; otherwise "NOT VERIFIED: " with the same counts and
// every finding with its count (", 1 MISMATCH", ", 2 NOT IN HASHLOG",
// ", 1 PAST THE END", ", 1 SEGMENT MISSING", ", 1 SEGMENT NOT IN LOG",
// ", 1 LENGTH MISMATCH", ", 1 NOT CHECKED", ", 1 NOT READ", ", TOTAL MD5
// MISMATCH"). A line end
// closes it.
std::string verification_verdict(const VerificationCounts& counts, const VerdictWords& words = kSegmentWords);
