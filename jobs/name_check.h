// Merge mode against a checksum list (md5sum, sha256sum and the like, GNU
// or BSD lines): each segment is checked against the line that names its
// file, wherever that line stands. A segment checked with MD5 uses its own
// MD5; with another digest, the stream's window engine computes that
// digest over the segment, one window per segment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/segment_check.h"
#include "verify/segment_list.h"

class NameCheck : public SegmentCheck, private WindowCuts {
public:
    // `names`: the segments' file names in their order.
    NameCheck(HashLog& log, const std::vector<std::string>& names);

    // The list's first line, and a line for each file on one side only
    // ("SEGMENT MISSING: ...", "SEGMENT NOT IN LOG: ...").
    HeadLines head_lines() const override;
    // Whether some segment is checked with another digest than MD5.
    bool needs_window_engine() const override { return needs_windows_; }
    WindowCuts* cuts() override { return this; }
    void start_segment(std::size_t index, std::uint64_t offset, std::uint64_t listed_size) override;
    SegmentVerdict end_segment(StreamFeeder& feeder, const Md5Text& md5, bool last) override;
    void count_verdicts(VerificationCounts& counts, const DigestTexts& digests, bool read_whole) const override;
    bool in_doubt() const override { return !difference_.empty(); }

private:
    struct Expected {
        HashAlgorithm algorithm = HashAlgorithm::kMd5;
        std::string hash;  // upper-case
    };

    Cut next_chunk(std::uint64_t offset) override;
    void windows_finished(const std::vector<std::string>& digests) override;
    SegmentMatch match_of(StreamFeeder& feeder, const Md5Text& md5);

    std::string log_line_;                           // "\nHash log: checksum list, ..."
    std::vector<std::optional<Expected>> expected_;  // per segment; none: the list lacks it
    SegmentListDifference difference_;               // the list against the segments
    bool needs_windows_ = false;
    std::size_t segment_ = 0;
    std::uint64_t segment_begin_ = 0;
    std::vector<std::string> finished_;  // window digests handed over, the segment's last
    std::vector<SegmentMatch> marks_;    // of the segments read
};
