// Merge mode against a hash log of windows (pipe lines without a line
// number, dcfldd, dc3dd): the matcher told where each segment lies in the
// stream, the feeder's chunks cut where it says, and what it finds written
// to the report as it is found. A log of such a kind that gives totals
// alone is checked here too: its windows, should it have gained some since
// it was first read, still get their digests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/report.h"
#include "jobs/segment_check.h"
#include "verify/recovery_batch.h"
#include "verify/window_matcher.h"

class HashLogReader;

class WindowCheck : public SegmentCheck, private WindowCuts {
public:
    // `segment_paths` are the paths of the segments in their order.
    // What it writes while a segment is read takes the `live` progress
    // (if any) off the screen first.
    WindowCheck(HashLog& log, const RecoveryRequest& recovery, const std::vector<std::string>& segment_paths,
                RunOutput& out, LiveLine* live);

    HeadLines head_lines() const override { return {log_line_, ""}; }
    bool needs_window_engine() const override { return true; }
    WindowCuts* cuts() override { return this; }
    unsigned total_algorithms() const override { return total_algorithms_; }
    void start_segment(std::size_t index, std::uint64_t offset, std::uint64_t listed_size) override;
    // The windows that ended in the segment are checked, and every finding
    // and settled verdict is handed back for the report. The segment's own
    // verdict is kMatch while windows still to be checked hold bytes of it.
    SegmentVerdict end_segment(StreamFeeder& feeder, const Md5Text& md5, bool last) override;
    bool end_stream(std::uint64_t offset) override;
    // The log's stated length (dc3dd's log=) against the `stream_bytes`
    // read, then the totals against the final digests, after the final block.
    std::string total_lines(const FinalDigests& digests, std::uint64_t stream_bytes, bool read_whole) override;
    // The segments' settled marks, the windows past the end, the length and
    // the totals.
    void count_verdicts(VerificationCounts& counts, const FinalDigests& digests, bool read_whole) const override;
    // The windows that lie past the end of the stream.
    std::string status_notes() const override { return past_end_lines_; }
    std::vector<DfxmlByteRun> checked_windows() const override { return checked_; }

private:
    Cut next_chunk(std::uint64_t offset) override;
    void windows_finished(const std::vector<std::string>& digests) override;
    // Writes what was found and the verdicts that settled, or holds them
    // for the segment's verdict while `holding_`. Window lines past the
    // first hundred of a kind are only counted.
    void write_news();
    void write_out(std::string text);
    // Whether the line about `finding` is written.
    bool take_line(const WindowFinding& finding);
    // Ends the matcher's stream, writing the findings of a long log's last
    // windows as they come.
    void end_matcher_stream(std::uint64_t offset);

    std::string log_line_;  // "\nHash log: dcfldd, ..."
    HashLogReader& reader_;
    bool marks_segments_;   // false: the log vouches for the whole image alone
    unsigned total_algorithms_;
    WindowMatcher matcher_;
    bool stream_ended_ = false;
    bool stopped_ = false;  // the run stopped before the last segment
    bool holding_ = false;
    std::string held_;      // report lines due after the segment's status mark
    std::vector<RepeatLimit> limits_;  // one per kind of window line met
    std::int64_t past_end_ = 0;  // windows past the end of a stream read whole
    std::string past_end_lines_;
    bool length_differs_ = false;
    const std::vector<std::string>& paths_;
    RunOutput& out_;
    LiveLine* live_;
    std::vector<Md5Text> md5s_;  // of the segments read, for marks that come late
    std::vector<std::optional<SegmentMatch>> verdicts_;  // each segment's last mark, once it has one
    std::vector<DfxmlByteRun> checked_;  // the windows whose digests were computed, for DFXML
};
