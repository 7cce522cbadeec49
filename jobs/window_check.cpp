#include "jobs/window_check.h"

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
      matcher_(reader_, !marks_segments_, recovery),
      paths_(segment_paths),
      out_(out),
      live_(live),
      verdicts_(segment_paths.size()) {}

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
    return cut;
}

void WindowCheck::windows_finished(const std::vector<std::string>& digests) {
    for (const std::string& digest : digests) matcher_.take_digest(digest);
    write_news();
}

SegmentVerdict WindowCheck::end_segment(StreamFeeder& feeder, const Md5Text& md5, bool last) {
    md5s_.push_back(md5);
    bool finish_now = matcher_.end_segment(feeder.stream_bytes(), md5.data());
    for (const std::string& digest : feeder.window_digests(finish_now)) matcher_.take_digest(digest);
    if (last) {
        matcher_.end_stream(feeder.stream_bytes());
        stream_ended_ = true;
    }
    SegmentVerdict verdict;
    verdict.reported = true;
    for (const SegmentMark& mark : write_news()) {
        if (mark.segment + 1 == md5s_.size()) verdict.match = mark.match;
    }
    verdict.batch_failed = matcher_.take_batch_failure();
    return verdict;
}

// After the last segment the stream has ended already.
bool WindowCheck::end_stream(std::uint64_t offset) {
    if (!stream_ended_) {
        matcher_.end_stream(offset);
        stream_ended_ = true;
        write_news();
    }
    return matcher_.take_batch_failure();
}

std::vector<SegmentMark> WindowCheck::write_news() {
    std::string text;
    for (const WindowFinding& finding : matcher_.take_findings()) {
        text += window_line(paths_[finding.segment], finding);
    }
    std::vector<SegmentMark> marks = matcher_.take_marks();
    for (const SegmentMark& mark : marks) {
        verdicts_[mark.segment] = mark.match;  // a later mark overrules an earlier one
        text += segment_mark_line(paths_[mark.segment], md5s_[mark.segment].data(), mark.match);
    }
    if (text.empty()) return marks;
    if (live_) live_->hide();
    write_report(out_, text);
    return marks;
}

std::string WindowCheck::total_lines(const DigestTexts& digests, std::uint64_t, bool read_whole) {
    return ::total_lines(check_totals(reader_.totals(), digests), read_whole);
}

void WindowCheck::count_verdicts(VerificationCounts& counts, const DigestTexts& digests, bool read_whole) const {
    counts.segments_checked = marks_segments_;
    for (const std::optional<SegmentMatch>& verdict : verdicts_) {
        if (verdict) count_match(*verdict, counts);
    }
    counts.totals = total_verdicts(check_totals(reader_.totals(), digests), read_whole);
}
