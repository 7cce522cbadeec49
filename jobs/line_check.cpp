#include "jobs/line_check.h"

#include <algorithm>
#include <utility>

#include "jobs/segment_numbering.h"
#include "verify/numbered_pipe.h"

LineCheck::LineCheck(HashLog& log, RecoveryRequest recovery) : log_(log), recovery_(std::move(recovery)) {}

std::string LineCheck::count_warning(std::size_t segments) {
    std::int64_t lines = hash_log_lines(log_);
    missing_ = std::max<std::int64_t>(0, lines - static_cast<std::int64_t>(segments));
    return log_length_warning(lines, static_cast<std::int64_t>(segments));
}

void LineCheck::start_segment(std::size_t index, std::uint64_t, std::uint64_t) {
    segment_number_ = static_cast<std::int64_t>(index) + 1;
}

SegmentVerdict LineCheck::end_segment(StreamFeeder&, const Md5Text& md5, bool) {
    MatchOutcome outcome = match_segment_hash(log_, segment_number_, md5.data(), recovery_);
    marks_.push_back(outcome.match);
    SegmentVerdict verdict;
    verdict.match = outcome.match;
    verdict.batch_failed = outcome.batch_failed;
    return verdict;
}

void LineCheck::count_verdicts(VerificationCounts& counts, const FinalDigests&, bool) const {
    for (SegmentMatch mark : marks_) count_match(mark, counts);
    counts.missing = missing_;
}
