// Merge mode against a checksum list (md5sum, sha256sum and the like, GNU
// or BSD lines): each segment is checked against every line that names its
// file, wherever those lines stand, and matches only if all of them do. MD5
// lines are checked with the segment's own MD5; lines of one other digest
// with the stream's window engine, which computes that digest over the
// segment, one window per segment. Lines of a third digest for the same
// file cannot be checked in the same pass, and the run says so. The list is
// read once, never held: only its lines that name a segment are kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/segment_check.h"
#include "verify/segment_list.h"

class NameCheck : public SegmentCheck, private WindowCuts {
public:
    explicit NameCheck(HashLog& log, const ListedImage& image);

    // The list's first line, and a line for each file on one side only
    // ("SEGMENT MISSING: ...", "SEGMENT NOT IN LOG: ...").
    HeadLines head_lines() const override;
    // Whether some segment is checked with another digest than MD5.
    bool needs_window_engine() const override { return needs_windows_; }
    WindowCuts* cuts() override { return this; }
    void start_segment(std::size_t index, std::uint64_t offset, std::uint64_t listed_size) override;
    SegmentVerdict end_segment(StreamFeeder& feeder, const Md5Text& md5, bool last) override;
    void count_verdicts(VerificationCounts& counts, const FinalDigests& digests, bool read_whole) const override;
    bool in_doubt() const override { return !difference_.empty() || not_checked_ > 0; }
    // A list whose every SHA-512 line mismatches may be of another 512-bit
    // digest (b2sum writes BLAKE2b in the same layout): said in the report
    // and on the status stream.
    std::string notes() const override { return other_algorithm_note(); }
    std::string status_notes() const override { return other_algorithm_note(); }

private:
    // What the list says of one segment: per algorithm, the digest its
    // lines give (upper-case; empty: none), or that they give two. A list
    // that names a segment a million times is held as one of these.
    struct Lines {
        std::array<std::string, kHashAlgorithmCount> hashes;
        unsigned conflicting = 0;  // 1 << HashAlgorithm for each given two different digests
        bool named = false;
        // The one digest besides MD5 that the window engine computes: the
        // first such the list gives.
        std::optional<HashAlgorithm> windowed;
    };

    static void take_line(Lines& lines, const ListedFile& file);
    Cut next_chunk(std::uint64_t offset) override;
    void windows_finished(const std::vector<std::string>& digests) override;
    std::string windowed_digest(StreamFeeder& feeder, HashAlgorithm algorithm);

    std::string log_line_;           // "\nHash log: checksum list, ..."
    const ListedImage& image_;
    std::vector<Lines> lines_;       // per segment; no lines: the list lacks it
    SegmentListDifference difference_;  // the list against the segments
    bool needs_windows_ = false;
    std::size_t segment_ = 0;
    std::uint64_t segment_begin_ = 0;
    std::vector<std::string> finished_;  // window digests handed over, the segment's last
    std::vector<SegmentMatch> marks_;    // of the segments read
    std::int64_t not_checked_ = 0;       // lines that could not be checked
    std::int64_t sha512_checked_ = 0;    // segments checked against a SHA-512 line
    std::int64_t sha512_matched_ = 0;

    std::string other_algorithm_note() const;
};
