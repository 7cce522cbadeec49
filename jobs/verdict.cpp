#include "jobs/verdict.h"

#include <algorithm>

namespace {

using Outcome = TotalVerdict::Outcome;

std::string count_of(std::int64_t count, const std::string& what) {
    return count == 0 ? "" : ", " + std::to_string(count) + " " + what;
}

bool any_total(const VerificationCounts& counts, Outcome outcome) {
    return std::any_of(counts.totals.begin(), counts.totals.end(),
                       [outcome](const TotalVerdict& total) { return total.outcome == outcome; });
}

// "3 of 4 segments match the hash log" and the findings about the inputs.
std::string item_counts(const VerificationCounts& counts, const VerdictWords& words) {
    std::string text;
    if (counts.items_checked) {
        text = std::to_string(counts.matched) + " of " + std::to_string(counts.items) + " " +
               (counts.items == 1 ? std::string(words.one) + " matches" : std::string(words.many) + " match") +
               " the " + words.list;
    }
    text += count_of(counts.mismatched, "MISMATCH");
    text += count_of(counts.not_in_log, "NOT IN HASHLOG");
    text += count_of(counts.past_end, "PAST THE END");
    text += count_of(counts.missing, words.missing);
    text += count_of(counts.not_listed, words.not_listed);
    text += count_of(counts.length_mismatch, "LENGTH MISMATCH");
    text += count_of(counts.not_checked, "NOT CHECKED");
    text += count_of(counts.not_read, "NOT READ");
    // Without the item counts in front, the first finding has no comma.
    if (!counts.items_checked && text.starts_with(", ")) text.erase(0, 2);
    return text;
}

}  // namespace

void count_match(SegmentMatch match, VerificationCounts& counts) {
    if (match == SegmentMatch::kMatch) ++counts.matched;
    if (match == SegmentMatch::kMismatch) ++counts.mismatched;
    if (match == SegmentMatch::kNotInLog) ++counts.not_in_log;
}

bool found_difference(const VerificationCounts& counts) {
    return counts.mismatched > 0 || counts.not_in_log > 0 || counts.past_end > 0 || counts.missing > 0 ||
           counts.not_listed > 0 || counts.length_mismatch > 0 || any_total(counts, Outcome::kMismatch);
}

bool verified(const VerificationCounts& counts) {
    bool checked = (counts.items_checked && counts.matched > 0) || any_total(counts, Outcome::kMatches);
    return checked && !found_difference(counts) && counts.not_read == 0 && counts.not_checked == 0 &&
           !any_total(counts, Outcome::kNotChecked);
}

std::string verification_verdict(const VerificationCounts& counts, const VerdictWords& words) {
    if (!counts.items_checked && counts.totals.empty()) {
        return std::string("NOT VERIFIED: the ") + words.list + " gives no digest of a " + words.one +
               " or of the image\n";
    }
    std::string line = item_counts(counts, words);
    for (const TotalVerdict& total : counts.totals) line += (line.empty() ? "" : ", ") + total.text;
    return (verified(counts) ? "Verified: " : "NOT VERIFIED: ") + line + "\n";
}
