// Merge mode against a hash log that vouches for the whole image alone
// (FTK Imager, Guymager): its totals against the final digests, and where
// it lists the segment files and the image's length (FTK Imager), those
// against the segments read. A segment gets no mark of its own. A checksum
// list of one file that no segment is (`md5sum image.dd` before the image
// was split) vouches for the whole image the same way: its lines are the
// image's totals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobs/segment_check.h"
#include "verify/segment_list.h"

class TotalsCheck : public SegmentCheck {
public:
    // `names`: the segments' file names in their order.
    TotalsCheck(HashLog& log, const std::vector<std::string>& names);
    // Whether `log` is a checksum list of one file that none of `names` is.
    static bool lists_whole_image(HashLog& log, const std::vector<std::string>& names);

    // The log's first line, and a line for each file on one side only.
    HeadLines head_lines() const override;
    unsigned total_algorithms() const override { return total_algorithms_; }
    SegmentVerdict end_segment(StreamFeeder& feeder, const Md5Text& md5, bool last) override;
    // The log's stated length against the `stream_bytes` read, then its
    // totals against the final digests.
    std::string total_lines(const FinalDigests& digests, std::uint64_t stream_bytes, bool read_whole) override;
    void count_verdicts(VerificationCounts& counts, const FinalDigests& digests, bool read_whole) const override;
    // Whether the segments are not the ones the log describes (files on one
    // side only, or another length), or the log gives two values of a total.
    bool in_doubt() const override;

private:
    void take_list_line(const ListedFile& file);

    std::string log_line_;  // "\nHash log: FTK Imager, ..."
    bool names_files_;      // the log lists the segment files, and states the image's length
    SegmentListDifference difference_;
    Totals totals_;
    ExpectedLength length_;
    unsigned total_algorithms_;
    bool length_differs_ = false;
    bool image_differs_ = false;
};
