#include "verify/window_matcher.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "verify/log_reader.h"
#include "verify/log_text.h"
#include "verify/recovery_batch.h"
#include "verify/segment_list.h"

namespace {

// The digest a window is checked with when the log gives several: MD5
// first, which a window that is a whole segment takes from the segment's
// check, then the SHA digests, and CRC-32, the weakest, last.
constexpr HashAlgorithm kPreferred[] = {HashAlgorithm::kMd5,    HashAlgorithm::kSha1,   HashAlgorithm::kSha256,
                                        HashAlgorithm::kSha384, HashAlgorithm::kSha512, HashAlgorithm::kCrc32};
static_assert(std::size(kPreferred) == kHashAlgorithmCount);

WindowProblem problem_of(WindowFault fault) {
    switch (fault) {
        case WindowFault::kEmpty: return WindowProblem::kEmpty;
        case WindowFault::kConflicting: return WindowProblem::kConflicting;
        case WindowFault::kOutOfOrder:
        case WindowFault::kNone: break;
    }
    return WindowProblem::kOutOfOrder;
}

std::int64_t as_signed(std::uint64_t value) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::int64_t>::max()));
}

}  // namespace

WindowMatcher::WindowMatcher(HashLogReader& reader, bool totals_only, RecoveryRequest recovery,
                             const std::vector<std::string>& segment_paths)
    : reader_(reader), totals_only_(totals_only), recovery_(std::move(recovery)) {
    beyond_.kind = WindowFinding::Kind::kBeyondEnd;
    for (std::size_t i = 0; i < segment_paths.size(); ++i) segment_named_.emplace(folded_base_name(segment_paths[i]), i);
}

void WindowMatcher::start_segment(std::uint64_t offset, std::uint64_t expected_size) {
    Segment segment;
    segment.begin = offset;
    segments_.push_back(segment);
    in_segment_ = true;
    expected_end_ = offset + expected_size;
    // A window that begins here was started before the segment was, by the
    // read that found the last segment's end; none of its bytes has gone to
    // the engine yet, and now the segment's size is known.
    if (open_ && current_.begin == offset) current_.reuse = may_reuse(current_);
}

ChunkPlan WindowMatcher::plan(std::uint64_t offset) {
    reach(offset);
    take_faulty(offset);
    pull(offset);
    start_next(offset);
    ChunkPlan plan;
    if (open_ && !current_.reuse) {
        plan.feed = true;
        plan.algorithm = current_.algorithm;
        plan.start = offset == current_.begin;
        if (current_.two_ends && offset < current_.end_place.least) {
            plan.limit = current_.end_place.least - offset;
            plan.peek_at_limit = true;
        } else if (current_.end_pinned) {
            plan.limit = current_.end - offset;
            plan.finish_at_limit = true;
        }
    } else if (!open_ && !ahead_.empty() && ahead_.front().segment == kNoSegment &&
               ahead_.front().begin_place.exact()) {
        // The gap before the next window ends where it begins.
        plan.limit = ahead_.front().begin_place.least - offset;
    }
    return plan;
}

// Where a window lies: one the log names by a segment's file is that
// segment.
WindowMatcher::Tracked WindowMatcher::placed(const Window& window, std::uint64_t position) const {
    Tracked tracked;
    tracked.position = position;
    tracked.begin_place = window.begin;
    tracked.end_place = window.end;
    tracked.two_ends = window.two_ends;
    if (!window.name.empty()) {
        auto named = segment_named_.find(folded_base_name(window.name));
        if (named != segment_named_.end()) tracked.segment = named->second;
    }
    return tracked;
}

// A window as the matcher keeps it to check it: with MD5 where the log
// gives MD5.
WindowMatcher::Tracked WindowMatcher::track(const Window& window, std::uint64_t position) const {
    Tracked tracked = placed(window, position);
    for (HashAlgorithm algorithm : kPreferred) {
        if (window.hash(algorithm).empty()) continue;
        tracked.algorithm = algorithm;
        tracked.hash = window.hash(algorithm);
        break;
    }
    return tracked;
}

// A place left open within a span is a segment bound, and the stream
// reaches those only where a segment begins; a window that is a segment
// begins where that segment does.
WindowMatcher::Reach WindowMatcher::begin_reached(const Tracked& window, std::uint64_t offset) const {
    bool at_bound = in_segment_ && offset == segments_.back().begin;
    if (window.segment != kNoSegment) {
        if (window.segment >= segments_.size()) return Reach::kAhead;
        return at_bound && window.segment + 1 == segments_.size() ? Reach::kHere : Reach::kPassed;
    }
    const Place& begin = window.begin_place;
    if (begin.exact()) return begin.least < offset ? Reach::kPassed : begin.least == offset ? Reach::kHere : Reach::kAhead;
    if (begin.most < offset) return Reach::kPassed;
    return begin.least <= offset && at_bound ? Reach::kHere : Reach::kAhead;
}

// Windows are taken from the log up to the first that begins past
// `offset`.
void WindowMatcher::pull(std::uint64_t offset) {
    while (!reader_done_ && faulty_.size() < kMostFaultyAhead &&
           (ahead_.empty() || begin_reached(ahead_.back(), offset) != Reach::kAhead)) {
        if (!reader_.next_window(window_)) {
            reader_done_ = true;
            break;
        }
        ++pulled_;
        if (window_.fault != WindowFault::kNone) {
            faulty_.push_back(Faulty{pulled_, window_.begin.least, window_.end.most, problem_of(window_.fault)});
            continue;
        }
        ahead_.push_back(track(window_, pulled_));
    }
}

// The window in flight at `offset`: ended on the engine when the stream
// has reached its end; not checked when the stream went past every place
// where it could end. A window that is a segment ends with it.
void WindowMatcher::reach(std::uint64_t offset) {
    if (!open_ || current_.segment != kNoSegment) return;
    Tracked& window = current_;
    if (window.end_pinned) {
        if (offset < window.end || (window.reuse && offset == window.end)) return;
        open_ = false;
        covered_to_ = std::max(covered_to_, window.end);
        if (window.reuse) {
            not_checked(window.position, window.begin, window.end, WindowProblem::kSegmentChanged);
        } else {
            awaiting_.push_back(std::move(window));
        }
        return;
    }
    if (offset <= window.end_place.most) return;
    open_ = false;
    covered_to_ = std::max(covered_to_, window.end_place.most);
    not_checked(window.position, window.begin, window.end_place.most,
                window.reuse ? WindowProblem::kSegmentChanged : WindowProblem::kBoundsUnclear);
}

// Faulty windows are said once the stream has passed the byte they begin
// with, so that they name the segment that holds it.
void WindowMatcher::take_faulty(std::uint64_t offset) {
    for (auto it = faulty_.begin(); it != faulty_.end();) {
        if (it->begin >= offset) {
            ++it;
            continue;
        }
        not_checked(it->position, it->begin, it->end, it->problem);
        it = faulty_.erase(it);
    }
}

void WindowMatcher::start_next(std::uint64_t offset) {
    while (!open_ && !ahead_.empty()) {
        Reach reached = begin_reached(ahead_.front(), offset);
        if (reached == Reach::kAhead) return;
        Tracked window = std::move(ahead_.front());
        ahead_.pop_front();
        if (reached == Reach::kPassed) {
            say_passed(window);
        } else {
            start(window, offset);
        }
    }
}

// Starts `window` at `offset` with its end pinned where it can be now,
// unless it holds no byte. A window that is a segment, and one whose end
// lies within a span, are pinned when the segment ends.
void WindowMatcher::start(Tracked& window, std::uint64_t offset) {
    window.begin = offset;
    if (covered_to_ < offset) mark_gap(covered_to_, offset);
    covered_to_ = std::max(covered_to_, offset);
    if (window.segment == kNoSegment) {
        const Place& end = window.end_place;
        bool either = window.two_ends;
        // Read the shorter way the window would hold no byte: the other way stands.
        window.two_ends = either && end.least > offset;
        if (either || end.exact()) {
            window.end = end.most;
            window.end_pinned = true;
        }
        if (end.most <= offset) {
            not_checked(window.position, offset, end.most, WindowProblem::kEmpty);
            return;
        }
    }
    window.reuse = may_reuse(window);
    current_ = std::move(window);
    open_ = true;
}

// A window that is the segment being read, by its name or its listed size,
// and wants MD5 takes the segment's MD5: no engine runs for it.
bool WindowMatcher::may_reuse(const Tracked& window) const {
    if (window.algorithm != HashAlgorithm::kMd5 || window.two_ends || !in_segment_ ||
        window.begin != segments_.back().begin) {
        return false;
    }
    if (window.segment != kNoSegment) return true;
    if (expected_end_ <= window.begin) return false;
    if (window.end_pinned) return window.end == expected_end_;
    return window.end_place.least <= expected_end_ && expected_end_ <= window.end_place.most;
}

bool WindowMatcher::end_segment(std::uint64_t offset, const std::string& segment_md5) {
    reach(offset);
    take_faulty(offset);
    Segment& segment = segments_.back();
    segment.end = offset;
    segment.ended = true;
    in_segment_ = false;
    bool finish_now = false;
    if (open_) {
        Tracked& window = current_;
        bool ends_here = window.segment != kNoSegment ||
                         (window.end_pinned ? window.end == offset
                                            : window.end_place.least <= offset && offset <= window.end_place.most &&
                                                  offset > window.begin);
        if (window.reuse) {
            open_ = false;
            if (ends_here) {
                window.end = offset;
                covered_to_ = std::max(covered_to_, offset);
                resolve(window, segment_md5);
            } else {
                std::uint64_t end = window.end_pinned ? window.end : window.end_place.most;
                covered_to_ = std::max(covered_to_, end);
                not_checked(window.position, window.begin, end, WindowProblem::kSegmentChanged);
            }
        } else if (ends_here && !window.end_pinned) {
            open_ = false;
            if (offset == window.begin) {
                // An empty segment, which the engine never started on.
                not_checked(window.position, window.begin, offset, WindowProblem::kEmpty);
            } else {
                window.end = offset;
                window.end_pinned = true;
                covered_to_ = std::max(covered_to_, offset);
                awaiting_.push_back(std::move(window));
                finish_now = true;
            }
        }
    }
    if (!open_ && covered_to_ < offset) {
        mark_gap(covered_to_, offset);
        covered_to_ = offset;
    }
    if (bad_from_ < bad_to_ && segment.begin < offset && bad_from_ < offset && segment.begin < bad_to_) {
        segment.bad = true;
    }
    bad_from_ = std::max(bad_from_, offset);
    return finish_now;
}

// The engine's digests come in the order it finished its windows; a window
// checked both ways has two, the shorter reading's first, and the one in
// flight may have had its first already.
void WindowMatcher::take_digest(const std::string& digest) {
    if (awaiting_.empty()) {
        if (open_ && current_.two_ends && !current_.peeked) {
            current_.peek = digest;
            current_.peeked = true;
        }
        return;
    }
    Tracked& window = awaiting_.front();
    if (window.two_ends && !window.peeked) {
        window.peek = digest;
        window.peeked = true;
        return;
    }
    Tracked done = std::move(window);
    awaiting_.pop_front();
    resolve(done, digest);
}

bool WindowMatcher::end_stream(std::uint64_t offset, bool stopped) {
    if (!stream_ended_) close_stream(offset);
    while (!reader_done_ && findings_.size() < kMostFaultyAhead) {
        if (!reader_.next_window(window_)) {
            reader_done_ = true;
            break;
        }
        ++pulled_;
        if (window_.fault == WindowFault::kNone) {
            say_unreached(placed(window_, pulled_), offset);
        } else if (window_.begin.least < offset) {
            not_checked(pulled_, window_.begin.least, window_.end.most, problem_of(window_.fault));
        } else {
            count_beyond(pulled_, window_.begin, window_.end, offset);
        }
    }
    if (!reader_done_) return false;
    reader_.read_to_end();
    if (beyond_.count > 0) {
        beyond_.segment = segments_.empty() ? 0 : segments_.size() - 1;
        findings_.push_back(beyond_);
        recover(beyond_.position, beyond_.begin, beyond_.end);
        beyond_.count = 0;
        if (!stopped && !segments_.empty()) mark_segment_bad(segments_.size() - 1);
    }
    settle();
    return true;
}

// The stream's end settles the window in flight and those taken from the
// log but not started, and leaves no byte read unaccounted for.
void WindowMatcher::close_stream(std::uint64_t offset) {
    stream_ended_ = true;
    reach(offset);
    take_faulty(offset);
    if (open_) {
        open_ = false;
        const Tracked& window = current_;
        if (window.begin < offset) covered_to_ = std::max(covered_to_, offset);
        if (window.begin >= offset) {
            // Started where the stream turned out to end: none of it was read.
            count_beyond(window.position, window.begin_place, window.end_place, offset);
        } else if (window.two_ends && window.peeked && offset == window.end_place.least) {
            // The stream ends where the shorter reading does: that one is all there is to check.
            if (!equal_ignoring_case(window.peek, window.hash)) past_end(window, offset);
        } else {
            past_end(window, offset);
        }
    }
    for (const Tracked& window : ahead_) say_unreached(window, offset);
    ahead_.clear();
    for (const Faulty& window : faulty_) {
        count_beyond(window.position, {window.begin, window.begin}, {window.end, window.end}, offset);
    }
    faulty_.clear();
    if (covered_to_ < offset) mark_gap(covered_to_, offset);
    covered_to_ = std::max(covered_to_, offset);
    awaiting_.clear();
}

// A window whose begin the stream went past without starting it: it
// begins where the stream had already been, or no segment bound lay where
// it could begin, or it is a segment read before or entered by another
// window.
void WindowMatcher::say_passed(const Tracked& window) {
    if (window.segment != kNoSegment) {
        const Segment& segment = segments_[window.segment];
        not_checked(window.position, segment.begin, segment.ended ? segment.end : expected_end_,
                    WindowProblem::kOutOfOrder);
        return;
    }
    const Place& begin = window.begin_place;
    not_checked(window.position, begin.least, window.end_place.most,
                begin.exact() ? WindowProblem::kOutOfOrder : WindowProblem::kBoundsUnclear);
}

// A window the stream never started, once it has ended at `stream_end`:
// passed by, or lying at or past the end.
void WindowMatcher::say_unreached(const Tracked& window, std::uint64_t stream_end) {
    if (begin_reached(window, stream_end) == Reach::kPassed) {
        say_passed(window);
    } else {
        count_beyond(window.position, window.begin_place, window.end_place, stream_end);
    }
}

void WindowMatcher::past_end(const Tracked& window, std::uint64_t stream_end) {
    WindowFinding finding;
    finding.kind = WindowFinding::Kind::kPastEnd;
    finding.segment = segment_at(window.begin);
    finding.position = window.position;
    finding.begin = window.begin;
    finding.end = window.end_pinned ? window.end : window.end_place.most;
    finding.stream_end = stream_end;
    findings_.push_back(finding);
    mark_bad(finding.begin, stream_end);
    recover(finding.position, finding.begin, finding.end);
}

// Windows the stream never reached come out as one finding: a log of a
// larger image may hold millions of them.
void WindowMatcher::count_beyond(std::uint64_t position, const Place& begin, const Place& end,
                                 std::uint64_t stream_end) {
    if (beyond_.count == 0) {
        beyond_.position = position;
        beyond_.begin = begin.least;
        beyond_.end = end.most;
    } else {
        beyond_.position = std::min(beyond_.position, position);
        beyond_.begin = std::min(beyond_.begin, begin.least);
        beyond_.end = std::max(beyond_.end, end.most);
    }
    ++beyond_.count;
    beyond_.stream_end = stream_end;
}

// A window checked both ways matches when either reading does; read the
// shorter way, the byte after it lies in no window.
void WindowMatcher::resolve(const Tracked& window, const std::string& digest) {
    if (window.two_ends && window.peeked && equal_ignoring_case(window.peek, window.hash)) {
        if (on_checked_) on_checked_({window.begin, window.end_place.least, window.algorithm, window.peek});
        mark_gap(window.end_place.least, window.end_place.most);
        return;
    }
    if (on_checked_) on_checked_({window.begin, window.end, window.algorithm, digest});
    if (equal_ignoring_case(digest, window.hash)) return;
    WindowFinding finding;
    finding.kind = WindowFinding::Kind::kMismatch;
    finding.segment = segment_at(window.begin);
    finding.position = window.position;
    finding.begin = window.begin;
    finding.end = window.end;
    finding.digest = digest;
    finding.algorithm = window.algorithm;
    findings_.push_back(finding);
    mark_bad(window.begin, window.end);
    if (window.segment != kNoSegment && window.end == window.begin) {
        // The segment the log names holds no byte: the command takes the
        // range the log gives it.
        mark_segment_bad(window.segment);
        recover(window.position, window.begin_place.least, window.end_place.most);
        return;
    }
    recover(window.position, window.begin, window.end);
}

void WindowMatcher::not_checked(std::uint64_t position, std::uint64_t begin, std::uint64_t end,
                                WindowProblem problem) {
    WindowFinding finding;
    finding.kind = WindowFinding::Kind::kNotChecked;
    finding.segment = segment_at(begin);
    finding.position = position;
    finding.begin = begin;
    finding.end = end;
    finding.problem = problem;
    findings_.push_back(finding);
    mark_bad(begin, end);
    recover(position, begin, end);
}

void WindowMatcher::recover(std::uint64_t position, std::uint64_t begin, std::uint64_t end) {
    if (!recovery_.on || end <= begin) return;
    SectorRange sectors = sectors_holding(begin, end);
    if (!append_recovery_command(recovery_.batch_name, as_signed(position), sectors.first, sectors.last)) {
        batch_failed_ = true;
    }
}

// The segments with bytes in [begin, end) do not match. Those read whole
// are marked now; the bytes not yet read are kept as a span that marks the
// segments they turn out to lie in.
void WindowMatcher::mark_bad(std::uint64_t begin, std::uint64_t end) {
    if (end <= begin) return;
    for (std::size_t i = segment_at(begin); i < segments_.size() && segments_[i].begin < end; ++i) {
        Segment& segment = segments_[i];
        if (!segment.ended) break;
        if (segment.end <= begin || segment.end == segment.begin) continue;
        mark_segment_bad(i);
    }
    std::uint64_t read_to = segments_.empty() ? 0 : in_segment_ ? segments_.back().begin : segments_.back().end;
    std::uint64_t from = std::max(begin, read_to);
    if (from >= end) return;
    if (bad_from_ >= bad_to_) {
        bad_from_ = from;
        bad_to_ = end;
    } else {
        bad_from_ = std::min(bad_from_, from);
        bad_to_ = std::max(bad_to_, end);
    }
}

// Segment `index`, read, does not match, whether it holds bytes or not.
void WindowMatcher::mark_segment_bad(std::size_t index) {
    Segment& segment = segments_[index];
    segment.bad = true;
    if (segment.settled && segment.verdict != SegmentMatch::kMismatch) {
        segment.verdict = SegmentMatch::kMismatch;
        marks_.push_back(SegmentMark{index, SegmentMatch::kMismatch});
    }
}

// Bytes in [begin, end), all of them read or being read, lie in no window.
void WindowMatcher::mark_gap(std::uint64_t begin, std::uint64_t end) {
    for (std::size_t i = segment_at(begin); i < segments_.size() && segments_[i].begin < end; ++i) {
        Segment& segment = segments_[i];
        if (segment.ended && (segment.end <= begin || segment.end == segment.begin)) continue;
        segment.gap = true;
    }
}

// Verdicts in segment order, each once no window still to be checked can
// hold a byte of its segment, or once it is bad.
void WindowMatcher::settle() {
    std::uint64_t unresolved_from = std::numeric_limits<std::uint64_t>::max();
    if (!awaiting_.empty()) {
        unresolved_from = awaiting_.front().begin;
    } else if (open_) {
        unresolved_from = current_.begin;
    }
    while (settled_ < segments_.size()) {
        Segment& segment = segments_[settled_];
        // A segment with bytes in a bad window stays bad whatever else comes.
        bool waits = segment.end > unresolved_from && segment.end > segment.begin && !segment.bad;
        if (!segment.ended || waits) break;
        if (segment.bad) {
            segment.verdict = SegmentMatch::kMismatch;
        } else if ((segment.gap || segment.end == segment.begin) && !totals_only_) {
            segment.verdict = SegmentMatch::kNotInLog;
        } else {
            segment.verdict = SegmentMatch::kMatch;
        }
        segment.settled = true;
        marks_.push_back(SegmentMark{settled_, segment.verdict});
        ++settled_;
    }
}

// The segment that holds byte `offset`: the last to begin at or before it.
std::size_t WindowMatcher::segment_at(std::uint64_t offset) const {
    auto after = std::upper_bound(segments_.begin(), segments_.end(), offset,
                                  [](std::uint64_t value, const Segment& segment) { return value < segment.begin; });
    return after == segments_.begin() ? 0 : static_cast<std::size_t>(after - segments_.begin()) - 1;
}

std::vector<WindowFinding> WindowMatcher::take_findings() { return std::exchange(findings_, {}); }

std::vector<SegmentMark> WindowMatcher::take_marks() {
    settle();
    return std::exchange(marks_, {});
}

bool WindowMatcher::take_batch_failure() { return std::exchange(batch_failed_, false); }
