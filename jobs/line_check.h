// Merge mode against the numbered pipe log: segment k against line k.
#pragma once

#include <vector>

#include "jobs/segment_check.h"
#include "verify/recovery_batch.h"

class LineCheck : public SegmentCheck {
public:
    LineCheck(HashLog& log, RecoveryRequest recovery);

    // Lines past the last segment's would belong to segments that are not
    // there: each is a segment missing.
    std::string count_warning(std::size_t segments) override;
    void start_segment(std::size_t index, std::uint64_t offset, std::uint64_t listed_size) override;
    SegmentVerdict end_segment(StreamFeeder& feeder, const Md5Text& md5, bool last) override;
    void count_verdicts(VerificationCounts& counts, const FinalDigests& digests, bool read_whole) const override;
    // Its report stays a segment table with marks.
    bool verdict_in_report() const override { return false; }

private:
    HashLog& log_;
    RecoveryRequest recovery_;
    std::int64_t segment_number_ = 0;  // of the segment being read, from 1
    std::vector<SegmentMatch> marks_;  // of the segments read
    std::int64_t missing_ = 0;         // lines past the last segment's
};
