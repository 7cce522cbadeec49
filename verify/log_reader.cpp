#include "verify/log_reader.h"

#include <algorithm>

#include "verify/log_format.h"
#include "verify/log_text.h"

namespace {

std::size_t index_of(HashAlgorithm algorithm) { return static_cast<std::size_t>(algorithm); }

// The writer a line shows on its own, if any; the default kind has a rule
// of its own (see recognise).
bool kind_shown_by(std::string_view line, LogKind& kind) {
    if (line.size() > kLongestRecordLine) return false;
    for (const LogKindRow& row : log_kinds()) {
        if (row.kind != kDefaultLogKind && row.looks(line)) {
            kind = row.kind;
            return true;
        }
    }
    return false;
}

std::unique_ptr<LogFormat> make_format(LogKind kind, const LogLayout& layout) {
    const LogKindRow& row = log_kind(kind);
    if (!row.make_format) return nullptr;
    std::unique_ptr<LogFormat> format = row.make_format();
    format->know(layout);
    return format;
}

}  // namespace

HashLogReader::HashLogReader(LineSource& source) : source_(source) {
    recognise();
    format_ = make_format(kind_, given_);
}

HashLogReader::HashLogReader(LineSource& source, LogKind kind, const LogLayout& layout)
    : source_(source), kind_(kind), given_(layout), format_(make_format(kind, layout)) {}

HashLogReader::~HashLogReader() = default;

// The first line that shows a writer decides, but a line of the default
// kind (a line number) anywhere in the lines looked at makes it that kind,
// so those are read to their bound in any case. Lines that show no writer
// are still the default kind's where one of them holds a "|"; without one
// they are no log at all.
void HashLogReader::recognise() {
    std::string_view line;
    bool shown = false;
    bool pipe_seen = false;
    while (looked_at_ends_.size() < kRecognitionLines && looked_at_.size() < kRecognitionBytes) {
        if (!source_.next_line(line)) {
            source_done_ = true;
            break;
        }
        looked_at_.append(line);
        looked_at_ends_.push_back(looked_at_.size());
        if (log_kind(kDefaultLogKind).looks(line)) {
            kind_ = kDefaultLogKind;
            return;
        }
        pipe_seen = pipe_seen || line.find('|') != std::string_view::npos;
        if (!shown) shown = kind_shown_by(line, kind_);
    }
    recognised_ = shown || pipe_seen;
}

bool HashLogReader::pull_line(std::string_view& line) {
    if (replayed_ < looked_at_ends_.size()) {
        std::size_t begin = replayed_ == 0 ? 0 : looked_at_ends_[replayed_ - 1];
        line = std::string_view(looked_at_).substr(begin, looked_at_ends_[replayed_] - begin);
        ++replayed_;
        return true;
    }
    if (!looked_at_ends_.empty()) {
        // Read again in full: the memory goes back.
        std::string().swap(looked_at_);
        std::vector<std::size_t>().swap(looked_at_ends_);
        replayed_ = 0;
    }
    if (source_done_ || !source_.next_line(line)) {
        source_done_ = true;
        at_end_ = true;
        return false;
    }
    return true;
}

// The next line's facts; totals and lengths are taken in on the way.
bool HashLogReader::pull_facts(LineFacts& facts) {
    std::string_view line;
    if (format_ && format_->read_more(facts)) {
        if (!facts.hash.empty()) algorithms_seen_ |= 1u << index_of(facts.algorithm);
        return true;
    }
    if (!pull_line(line)) return false;
    if (line.size() > kLongestRecordLine) {
        facts = LineFacts{};
        facts.says = LineFacts::Says::kUnknown;
    } else {
        facts = format_->read(line);
    }
    switch (facts.says) {
        case LineFacts::Says::kUnknown: ++unknown_lines_; break;
        case LineFacts::Says::kTotal: note_total(facts.algorithm, facts.hash); break;
        case LineFacts::Says::kLength: note_length(facts.length); break;
        case LineFacts::Says::kWindow:
        case LineFacts::Says::kNamedFile:
            if (!facts.hash.empty()) algorithms_seen_ |= 1u << index_of(facts.algorithm);
            break;
        case LineFacts::Says::kNothing: break;
    }
    return true;
}

bool HashLogReader::next_line(std::string_view& line) {
    return log_kind(kind_).check == LogCheck::kByLineNumber && pull_line(line);
}

bool HashLogReader::next_window(Window& window) {
    if (log_kind(kind_).check != LogCheck::kByWindows) return false;
    LineFacts facts;
    while (pull_facts(facts)) {
        if (facts.says != LineFacts::Says::kWindow) continue;
        if (has_pending_ && facts.begin == pending_.begin && facts.end == pending_.end) {
            add_hash(pending_, facts.algorithm, facts.hash);
            continue;
        }
        bool finished = has_pending_;
        if (finished) std::swap(window, pending_);
        start_window(pending_, facts);
        if (finished) {
            finish_window(window, &pending_);
            return true;
        }
    }
    if (!has_pending_) return false;
    has_pending_ = false;
    std::swap(window, pending_);
    finish_window(window, nullptr);
    return true;
}

bool HashLogReader::next_named_file(ListedFile& file) {
    if (!log_kind(kind_).names_files) return false;
    LineFacts facts;
    while (pull_facts(facts)) {
        if (facts.says != LineFacts::Says::kNamedFile) continue;
        file.name.assign(facts.name);
        file.algorithm = facts.algorithm;
        file.hash.assign(facts.hash);
        return true;
    }
    return false;
}

void HashLogReader::read_to_end() {
    if (!format_) {
        std::string_view line;
        while (pull_line(line)) {
        }
        return;
    }
    LineFacts facts;
    while (pull_facts(facts)) {
    }
    has_pending_ = false;
}

bool HashLogReader::gives(HashAlgorithm algorithm) const {
    return (algorithms_seen_ >> index_of(algorithm)) & 1u;
}

// A total given again must be the same; a different one makes it vouch for
// nothing.
void HashLogReader::note_total(HashAlgorithm algorithm, std::string_view hash) {
    algorithms_seen_ |= 1u << index_of(algorithm);
    Total& total = totals_[index_of(algorithm)];
    if (total.hash.empty()) {
        total.hash.assign(hash);
    } else if (!equal_ignoring_case(total.hash, hash)) {
        total.conflicting = true;
    }
}

void HashLogReader::note_length(std::uint64_t bytes) {
    if (!length_.known) {
        length_.known = true;
        length_.bytes = bytes;
    } else if (length_.bytes != bytes) {
        length_.conflicting = true;
    }
}

LogLayout HashLogReader::layout() const {
    LogLayout layout = learnt_;
    if (format_) format_->learn(layout);
    return layout;
}

void HashLogReader::start_window(Window& window, const LineFacts& facts) {
    window.begin = facts.begin;
    window.end = facts.end;
    window.two_ends = facts.two_ends;
    window.name.assign(facts.name);
    for (std::string& hash : window.hashes) hash.clear();
    window.fault = WindowFault::kNone;
    window.hash(facts.algorithm).assign(facts.hash);
    has_pending_ = true;
}

void HashLogReader::add_hash(Window& window, HashAlgorithm algorithm, std::string_view hash) {
    std::string& held = window.hash(algorithm);
    if (held.empty()) {
        held.assign(hash);
    } else if (!equal_ignoring_case(held, hash)) {
        window.fault = WindowFault::kConflicting;
    }
}

// A pipe line's end is the last byte or one past it. Where the next window
// begins tells, when it begins right there or one byte on; else the way the
// log's other windows that touch their next one write their ends, when
// they all write them one way; else an end that holds no byte read the one
// way is read the other. Otherwise both readings stand.
void HashLogReader::read_end(Window& window, const Window* next) {
    std::uint64_t written = window.end.least;
    bool past_last = false, at_last = false;
    if (next && next->two_ends) {
        past_last = next->begin.least == written;
        at_last = next->begin.least == written + 1;
        learnt_.ends_past_last = learnt_.ends_past_last || past_last;
        learnt_.ends_at_last = learnt_.ends_at_last || at_last;
    }
    if (!past_last && !at_last) {
        bool seen_past_last = learnt_.ends_past_last || given_.ends_past_last;
        bool seen_at_last = learnt_.ends_at_last || given_.ends_at_last;
        past_last = seen_past_last && !seen_at_last;
        at_last = seen_at_last && !seen_past_last;
    }
    if (!past_last && !at_last && written <= window.begin.least) at_last = true;
    if (past_last) window.end = {written, written};
    if (at_last) window.end = {written + 1, written + 1};
    window.two_ends = !past_last && !at_last;
}

// Windows come in the order of the stream, one after the other. One that
// starts before an earlier window's least end cannot be checked in a single
// pass over the stream, and one that can hold no byte vouches for nothing.
// `next` is the window after it in the log, if any.
void HashLogReader::finish_window(Window& window, const Window* next) {
    if (window.two_ends) read_end(window, next);
    if (window.fault == WindowFault::kNone) {
        if (window.end.most <= window.begin.least) {
            window.fault = WindowFault::kEmpty;
        } else if (any_window_ && window.begin.least < furthest_end_) {
            window.fault = WindowFault::kOutOfOrder;
        }
    }
    furthest_end_ = any_window_ ? std::max(furthest_end_, window.end.least) : window.end.least;
    any_window_ = true;
    ++windows_read_;
}
