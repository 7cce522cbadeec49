#include "jobs/verdict.h"

namespace {

std::string count_of(std::int64_t count, const char* what) {
    return count == 0 ? "" : ", " + std::to_string(count) + " " + what;
}

}  // namespace

void count_match(SegmentMatch match, VerificationCounts& counts) {
    if (match == SegmentMatch::kMatch) ++counts.matched;
    if (match == SegmentMatch::kMismatch) ++counts.mismatched;
    if (match == SegmentMatch::kNotInLog) ++counts.not_in_log;
}

std::string verification_verdict(const VerificationCounts& counts) {
    if (!counts.segments_checked && counts.totals.empty()) {
        return "NOT VERIFIED: the hash log gives no digest of a segment or of the image\n";
    }
    std::string line = "Verified: ";
    std::string separator;
    if (counts.segments_checked) {
        line += std::to_string(counts.matched) + " of " + std::to_string(counts.segments) +
                (counts.segments == 1 ? " segment matches" : " segments match") + " the hash log";
        line += count_of(counts.mismatched, "MISMATCH");
        line += count_of(counts.not_in_log, "NOT IN HASHLOG");
        line += count_of(counts.not_read, "NOT READ");
        separator = ", ";
    }
    for (const std::string& total : counts.totals) {
        line += separator + total;
        separator = ", ";
    }
    return line + "\n";
}
