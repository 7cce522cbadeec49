#include "jobs/verdict.h"

namespace {

std::string count_of(std::int64_t count, const char* what) {
    return count == 0 ? "" : ", " + std::to_string(count) + " " + what;
}

}  // namespace

std::string verification_verdict(const VerificationCounts& counts) {
    std::string line = "Verified: " + std::to_string(counts.matched) + " of " + std::to_string(counts.segments) +
                       (counts.segments == 1 ? " segment matches" : " segments match") + " the hash log";
    line += count_of(counts.mismatched, "MISMATCH");
    line += count_of(counts.not_in_log, "NOT IN HASHLOG");
    line += count_of(counts.not_read, "NOT READ");
    // The verdicts on the log's totals of the whole image go here, after
    // the segments'.
    return line + "\n";
}
