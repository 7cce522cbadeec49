#include "verify/hashlog.h"

#include <climits>
#include <cstring>
#include <string_view>

#include "verify/hashlog_line.h"
#include "verify/recovery_batch.h"

namespace {

constexpr std::size_t kIndexChunk = 64 * 1024;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// fseek takes a long, which is 32 bits on Windows: longer offsets are
// reached in steps.
bool HashLog::seek_to(std::int64_t offset) {
    std::clearerr(stream_);
    int origin = SEEK_SET;
    do {
        long step = offset > LONG_MAX ? LONG_MAX : static_cast<long>(offset);
        if (std::fseek(stream_, step, origin) != 0) return false;
        offset -= step;
        origin = SEEK_CUR;
    } while (offset > 0);
    return true;
}

// One pass over the whole log. Every LF ends a line; a last line without
// one still counts. A read error ends the log after the last whole line
// read before it, as if the file ended there.
void HashLog::index_lines() {
    indexed_ = true;
    line_starts_.assign(1, 0);
    if (!stream_ || !seek_to(0)) {
        line_starts_.clear();
        return;
    }
    std::vector<char> chunk(kIndexChunk);
    std::int64_t offset = 0;
    for (;;) {
        std::size_t got = std::fread(chunk.data(), 1, chunk.size(), stream_);
        const char* at = chunk.data();
        const char* stop = chunk.data() + got;
        while (const void* lf = std::memchr(at, '\n', static_cast<std::size_t>(stop - at))) {
            const char* next = static_cast<const char*>(lf) + 1;
            line_starts_.push_back(offset + (next - chunk.data()));
            at = next;
        }
        offset += static_cast<std::int64_t>(got);
        if (got < chunk.size()) {
            if (!std::ferror(stream_) && offset > line_starts_.back()) {
                line_starts_.push_back(offset);
            }
            return;
        }
    }
}

bool HashLog::read_line(std::int64_t k, std::string& line) {
    if (!indexed_) index_lines();
    std::int64_t lines = static_cast<std::int64_t>(line_starts_.size()) - 1;
    if (k < 1 || k > lines) return false;
    std::int64_t start = line_starts_[static_cast<std::size_t>(k - 1)];
    std::size_t length = static_cast<std::size_t>(line_starts_[static_cast<std::size_t>(k)] - start);
    line.resize(length);
    if (!seek_to(start) || std::fread(line.data(), 1, length, stream_) != length) return false;
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    return true;
}

MatchOutcome match_segment_hash(HashLog& log, std::int64_t segment_number,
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
