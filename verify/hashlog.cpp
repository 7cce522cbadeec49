/*
 * Loads a hash log into memory once, indexes the start of each line, and compares a segment's
 * digest with the hash on the line numbered like the segment. The constructor must run index_lines
 * after filling text_, since read_line relies on line_starts_. On a mismatch with recovery on,
 * match_segment_hash appends a command built from that line's begin and end fields.
 */
#include "verify/hashlog.h"

#include <cstring>
#include <string_view>

#include "platform/platform.h"
#include "verify/hashlog_line.h"
#include "verify/recovery_batch.h"

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only ASCII a-z are folded, so hex digits match in either case.
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

HashLog::HashLog(std::FILE* stream) {
    if (!stream) return;
    if (platform::is_character_device(stream)) {
        load_ = Load::kCharacterDevice;
        return;
    }
    // A log that cannot be rewound (a pipe) is read from where it stands.
    if (std::fseek(stream, 0, SEEK_SET) != 0) std::clearerr(stream);
    std::vector<char> chunk(kReadChunk);
    while (std::size_t got = std::fread(chunk.data(), 1, chunk.size(), stream)) {
        // Checking before appending keeps text_ within kMaxBytes; returning here skips
        // index_lines, so the log has no lines.
        if (text_.size() + got > kMaxBytes) {
            load_ = Load::kTooLarge;
            text_.clear();
            return;
        }
        text_.append(chunk.data(), got);
    }
    if (std::ferror(stream)) {
        // The lines read whole before the error stand; the rest is lost.
        load_ = Load::kReadError;
        std::size_t last_lf = text_.rfind('\n');
        text_.resize(last_lf == std::string::npos ? 0 : last_lf + 1);
    }
    index_lines();
}

// Every LF ends a line; a last line without one still counts.
void HashLog::index_lines() {
    line_starts_.assign(1, 0);
    for (std::size_t lf = text_.find('\n'); lf != std::string::npos; lf = text_.find('\n', lf + 1)) {
        line_starts_.push_back(lf + 1);
    }
    // Example: "x\ny" gives starts {0, 2}, then 3 for the unterminated y; "x\n" adds nothing here.
    if (text_.size() > line_starts_.back()) line_starts_.push_back(text_.size());
}

bool HashLog::read_line(std::int64_t k, std::string& line) const {
    // Without index_lines (null stream, character device, too large) line_starts_ is empty, lines
    // is -1 and every k is refused.
    std::int64_t lines = static_cast<std::int64_t>(line_starts_.size()) - 1;
    if (k < 1 || k > lines) return false;
    std::size_t start = line_starts_[static_cast<std::size_t>(k - 1)];
    std::size_t end = line_starts_[static_cast<std::size_t>(k)];
    line.assign(text_, start, end - start);
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        // A CR is removed only when it directly precedes the LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    return true;
}

MatchOutcome match_segment_hash(const HashLog& log, std::int64_t segment_number,
                                const char* digest, const RecoveryRequest& recovery) {
    MatchOutcome outcome;
    std::string line;
    if (!log.read_line(segment_number, line)) return outcome;  // not verified

    HashLogLine fields = split_hash_log_line(line);
    if (equal_ignoring_case(fields.hash_text, digest)) {
        outcome.match = SegmentMatch::kMatch;
        return outcome;
    }
    outcome.match = SegmentMatch::kMismatch;
    if (recovery.on) {
        outcome.batch_failed = !append_recovery_command(recovery.batch_name, segment_number,
                                                        fields.begin, fields.end);
    }
    return outcome;
}
