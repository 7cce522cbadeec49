#include "jobs/window_check.h"

#include "jobs/live_line.h"
#include "jobs/report.h"
#include "verify/log_reader.h"
#include "verify/segment_list.h"

namespace {

bool gives_windows(LogKind kind) {
    return kind == LogKind::kPipe || kind == LogKind::kDcfldd || kind == LogKind::kDc3dd;
}

// Logs that vouch for the whole image alone: their segments carry no mark
// of their own.
bool totals_only(const LogSummary& summary) {
    return !gives_windows(summary.kind) || (summary.windows == 0 && summary.totals);
}

}  // namespace

// The window engine runs for every kind of log that can give windows, even
// when the first reading found none: a log that changed since must not
// leave windows without their digests.
WindowCheck::WindowCheck(HashLog& log, const RecoveryRequest& recovery,
                         const std::vector<std::string>& segment_paths, RunOutput& out, LiveLine* live)
    : reader_(log.read_again()),
      has_windows_(gives_windows(log.summary().kind)),
      marks_segments_(!totals_only(log.summary())),
      matcher_(reader_, !marks_segments_, recovery, segment_paths),
      paths_(segment_paths),
      out_(out),
      live_(live),
      verdicts_(segment_paths.size()) {
    // The list comes before anything the matcher pulls: such a log gives no
    // windows, so the matcher reads it only to its end, for the totals.
    ListedFile file;
    while (reader_.next_named_file(file)) listed_.push_back(file.name);
}

void WindowCheck::start_segment(std::uint64_t offset, std::uint64_t listed_size) {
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

SegmentMatch WindowCheck::end_segment(StreamFeeder& feeder, const Md5Text& md5, bool last) {
    md5s_.push_back(md5);
    bool finish_now = matcher_.end_segment(feeder.stream_bytes(), md5.data());
    for (const std::string& digest : feeder.window_digests(finish_now)) matcher_.take_digest(digest);
    if (last) end_stream(feeder.stream_bytes());
    write_news();
    return verdicts_[md5s_.size() - 1].value_or(SegmentMatch::kMatch);
}

void WindowCheck::end_stream(std::uint64_t offset) {
    while (!matcher_.end_stream(offset)) write_news();
    write_news();
}

void WindowCheck::write_news() {
    std::string text;
    for (const WindowFinding& finding : matcher_.take_findings()) {
        text += window_line(paths_[finding.segment], finding);
    }
    std::vector<SegmentMark> marks = matcher_.take_marks();
    for (const SegmentMark& mark : marks) {
        verdicts_[mark.segment] = mark.match;  // a later mark overrules an earlier one
        text += segment_mark_line(paths_[mark.segment], md5s_[mark.segment].data(), mark.match);
    }
    if (text.empty()) return;
    if (live_) live_->hide();
    write_report(out_, text);
}

std::string WindowCheck::segment_list_lines(const std::vector<std::string>& names) {
    if (reader_.kind() != LogKind::kFtkImager) return "";
    SegmentListDifference difference = compare_segment_list(listed_, names);
    image_differs_ = image_differs_ || !difference.empty();
    return segment_list_difference_lines(difference);
}

std::string WindowCheck::total_lines(const DigestTexts& digests, std::uint64_t stream_bytes, bool read_whole) {
    std::string lines;
    const ExpectedLength& length = reader_.expected_length();
    if (reader_.kind() == LogKind::kFtkImager && read_whole && length.known && length.bytes != stream_bytes) {
        image_differs_ = true;
        lines += length_mismatch_line(length, stream_bytes);
    }
    return lines + ::total_lines(check_totals(reader_.totals(), digests), read_whole);
}

void WindowCheck::add_verdicts(VerificationCounts& counts, const DigestTexts& digests, bool read_whole) const {
    counts.segments_checked = marks_segments_;
    for (const std::optional<SegmentMatch>& verdict : verdicts_) {
        if (verdict) count_match(*verdict, counts);
    }
    counts.totals = total_verdicts(check_totals(reader_.totals(), digests), read_whole);
}
