#include "jobs/window_check.h"

#include <utility>

#include "jobs/live_line.h"
#include "jobs/report.h"
#include "verify/log_file.h"
#include "verify/log_reader.h"

namespace {

// A log of windows that gives none, only totals, vouches for the whole
// image alone: its segments carry no mark of their own.
bool totals_only(const LogSummary& summary) { return summary.windows == 0 && summary.totals; }

}  // namespace

// The window engine runs even when the first reading found no window: a
// log that changed since must not leave windows without their digests.
WindowCheck::WindowCheck(HashLog& log, const RecoveryRequest& recovery,
                         const std::vector<std::string>& segment_paths, RunOutput& out, LiveLine* live)
    : log_line_(hash_log_line(log.summary())),
      reader_(log.read_again()),
      marks_segments_(!totals_only(log.summary())),
      total_algorithms_(log.summary().total_algorithms),
      matcher_(reader_, !marks_segments_, recovery, segment_paths),
      paths_(segment_paths),
      out_(out),
      live_(live),
      verdicts_(segment_paths.size()) {
    if (out.dfxml) {
        matcher_.on_checked([this](const WindowMatcher::CheckedWindow& window) {
            checked_.push_back(DfxmlByteRun{window.begin, window.end - window.begin, true, window.algorithm,
                                            window.digest});
        });
    }
}

void WindowCheck::start_segment(std::size_t, std::uint64_t offset, std::uint64_t listed_size) {
    matcher_.start_segment(offset, listed_size);
}

WindowCuts::Cut WindowCheck::next_chunk(std::uint64_t offset) {
    ChunkPlan plan = matcher_.plan(offset);
    Cut cut;
    cut.limit = plan.limit;
    cut.step.start = plan.start;
    cut.step.feed = plan.feed;
    cut.step.algorithm = plan.algorithm;
    cut.finish_at_limit = plan.finish_at_limit;
    cut.peek_at_limit = plan.peek_at_limit;
    if (matcher_.findings_waiting()) write_news();
    return cut;
}

void WindowCheck::windows_finished(const std::vector<std::string>& digests) {
    for (const std::string& digest : digests) matcher_.take_digest(digest);
    write_news();
}

SegmentVerdict WindowCheck::end_segment(StreamFeeder& feeder, const Md5Text& md5, bool last) {
    md5s_.push_back(md5);
    holding_ = true;
    bool finish_now = matcher_.end_segment(feeder.stream_bytes(), md5.data());
    for (const std::string& digest : feeder.window_digests(finish_now)) matcher_.take_digest(digest);
    if (last) end_matcher_stream(feeder.stream_bytes());
    write_news();
    holding_ = false;
    SegmentVerdict verdict;
    verdict.own_lines = true;
    verdict.report = std::exchange(held_, {});
    verdict.match = verdicts_[md5s_.size() - 1].value_or(SegmentMatch::kMatch);
    verdict.batch_failed = matcher_.take_batch_failure();
    return verdict;
}

// After the last segment the stream has ended already; otherwise the run
// stopped short.
bool WindowCheck::end_stream(std::uint64_t offset) {
    if (!stream_ended_) {
        stopped_ = true;
        end_matcher_stream(offset);
        write_news();
    }
    return matcher_.take_batch_failure();
}

// Past the last finding, the lines that count those not written.
void WindowCheck::end_matcher_stream(std::uint64_t offset) {
    while (!matcher_.end_stream(offset, stopped_)) write_news();
    stream_ended_ = true;
    write_news();
    std::string more;
    for (const RepeatLimit& limit : limits_) more += limit.more_line();
    write_out(std::move(more));
}

bool WindowCheck::take_line(const WindowFinding& finding) {
    std::string kind = window_line_kind(finding);
    if (kind.empty()) return true;
    for (RepeatLimit& limit : limits_) {
        if (limit.more() == kind) return limit.take();
    }
    limits_.emplace_back(std::move(kind));
    return limits_.back().take();
}

void WindowCheck::write_news() {
    std::string text;
    for (const WindowFinding& finding : matcher_.take_findings()) {
        if (!take_line(finding)) continue;
        std::string line = window_line(paths_[finding.segment], finding);
        bool past_end = finding.kind == WindowFinding::Kind::kPastEnd || finding.kind == WindowFinding::Kind::kBeyondEnd;
        if (past_end && !stopped_) {
            past_end_ += finding.kind == WindowFinding::Kind::kPastEnd ? 1 : static_cast<std::int64_t>(finding.count);
            past_end_lines_ += line;
        }
        text += line;
    }
    std::vector<SegmentMark> marks = matcher_.take_marks();
    for (const SegmentMark& mark : marks) {
        verdicts_[mark.segment] = mark.match;  // a later mark overrules an earlier one
        text += segment_mark_line(paths_[mark.segment], md5s_[mark.segment].data(), mark.match);
    }
    write_out(std::move(text));
}

// Held lines go out all the same once they grow large: a run of many
// segments that settle at once must not fill the memory.
void WindowCheck::write_out(std::string text) {
    constexpr std::size_t kMostHeld = 1 << 20;
    if (holding_) {
        held_ += text;
        if (held_.size() < kMostHeld) return;
        text = std::exchange(held_, {});
    }
    if (text.empty()) return;
    if (live_) live_->hide();
    write_report(out_, text);
}

std::string WindowCheck::total_lines(const FinalDigests& digests, std::uint64_t stream_bytes, bool read_whole) {
    std::string lines;
    const ExpectedLength& length = reader_.expected_length();
    if (read_whole && length.known && !length.conflicting && length.bytes != stream_bytes) {
        length_differs_ = true;
        lines += length_mismatch_line(length, stream_bytes);
    }
    return lines + ::total_lines(check_totals(reader_.totals(), digests), read_whole);
}

void WindowCheck::count_verdicts(VerificationCounts& counts, const FinalDigests& digests, bool read_whole) const {
    counts.items_checked = marks_segments_;
    for (const std::optional<SegmentMatch>& verdict : verdicts_) {
        if (verdict) count_match(*verdict, counts);
    }
    counts.past_end = past_end_;
    counts.length_mismatch = length_differs_ ? 1 : 0;
    counts.totals = total_verdicts(check_totals(reader_.totals(), digests), read_whole);
}
