// Merge mode against a checksum list (md5sum, sha256sum and the like, GNU
// or BSD lines): each segment is checked against the line that names its
// file, wherever that line stands. A segment checked with MD5 uses its own
// MD5; with another digest, the stream's window engine computes that
// digest over the segment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "digest/md5.h"
#include "stream/feeder.h"
#include "verify/log_file.h"
#include "verify/segment_list.h"

class NameCheck : public WindowCuts {
public:
    // `names`: the segments' file names in their order.
    NameCheck(HashLog& log, const std::vector<std::string>& names);

    // Whether some segment is checked with another digest than MD5.
    bool needs_windows() const { return needs_windows_; }
    // A line for each file on one side only ("SEGMENT MISSING: ...",
    // "SEGMENT NOT IN LOG: ..."); empty when the list and the segments agree.
    std::string segment_list_lines() const;
    bool image_differs() const { return !difference_.empty(); }

    // Segment `index` begins `offset` bytes into the stream.
    void start_segment(std::size_t index, std::uint64_t offset);
    // The segment `index` was read whole or in part, and has this MD5.
    SegmentMatch end_segment(StreamFeeder& feeder, const Md5Text& md5);

    Cut next_chunk(std::uint64_t offset) override;
    void windows_finished(const std::vector<std::string>&) override {}

private:
    struct Expected {
        HashAlgorithm algorithm = HashAlgorithm::kMd5;
        std::string hash;  // upper-case
    };

    std::vector<std::optional<Expected>> expected_;  // per segment; none: the list lacks it
    std::vector<std::string> listed_;                // every name the list gives, as written
    SegmentListDifference difference_;               // the list against the segments
    bool needs_windows_ = false;
    std::size_t segment_ = 0;
    std::uint64_t segment_begin_ = 0;
};
