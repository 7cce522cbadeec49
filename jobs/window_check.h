// Merge mode against a hash log that gives windows, or totals only (pipe
// lines without a line number, dcfldd, dc3dd, FTK Imager, Guymager): the
// matcher told where each segment lies in the stream, the feeder's chunks
// cut where it says, and what it finds written to the report as it is
// found.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "digest/md5.h"
#include "stream/feeder.h"
#include "jobs/run_settings.h"
#include "jobs/verdict.h"
#include "verify/hashlog.h"
#include "verify/window_matcher.h"

class LiveLine;

class WindowCheck : public WindowCuts {
public:
    // `segment_paths` are the paths of the segments in their order.
    // What it writes while a segment is read takes the `live` progress
    // (if any) off the screen first.
    WindowCheck(HashLog& log, const RecoveryRequest& recovery, const std::vector<std::string>& segment_paths,
                RunOutput& out, LiveLine* live);

    // Whether the log is of a kind that gives windows, which the stream's
    // window engine digests.
    bool has_windows() const { return has_windows_; }

    void start_segment(std::uint64_t offset, std::uint64_t listed_size);
    // The segment ended (its line is in the report) with this MD5; `last`:
    // the stream ends with it. The windows that ended in it are checked,
    // and every finding and settled verdict goes to the report. Returns the
    // segment's own verdict, kMatch while windows still to be checked hold
    // bytes of it.
    SegmentMatch end_segment(StreamFeeder& feeder, const Md5Text& md5, bool last);
    // The run stopped before the last segment, `offset` bytes into the stream.
    void end_stream(std::uint64_t offset);
    // Whether a recovery command could not be written since the last call.
    bool take_batch_failure() { return matcher_.take_batch_failure(); }

    // A log that lists the segment files (FTK Imager's) against the files
    // matched, `names` in their order: a line for each file on one side
    // only, for the report's top; empty when they agree.
    std::string segment_list_lines(const std::vector<std::string>& names);
    // The totals against the final digests, after the final block; first
    // the log's stated length against the `stream_bytes` read, for a log
    // that lists its segments.
    std::string total_lines(const DigestTexts& digests, std::uint64_t stream_bytes, bool read_whole);
    // The segments' settled marks and the totals, for the status stream's
    // verdict; `counts.not_read` is the caller's.
    void add_verdicts(VerificationCounts& counts, const DigestTexts& digests, bool read_whole) const;
    // Whether the segments are not the ones the log describes: files on one
    // side only, or another length.
    bool image_differs() const { return image_differs_; }

    Cut next_chunk(std::uint64_t offset) override;
    void windows_finished(const std::vector<std::string>& digests) override;

private:
    // Writes what was found and the verdicts that settled.
    void write_news();

    HashLogReader& reader_;
    bool has_windows_;
    bool marks_segments_;  // false: the log vouches for the whole image alone
    WindowMatcher matcher_;
    const std::vector<std::string>& paths_;
    RunOutput& out_;
    LiveLine* live_;
    std::vector<Md5Text> md5s_;  // of the segments read, for marks that come late
    std::vector<std::optional<SegmentMatch>> verdicts_;  // each segment's last mark, once it has one
    std::vector<std::string> listed_;  // the segment files the log lists, as it writes them
    bool image_differs_ = false;
};
