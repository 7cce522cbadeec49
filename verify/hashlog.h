// Matching a segment digest against its line of the imaging tool's hash log,
// and appending a re-capture command for every segment that does not match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The hash log, read whole into memory when it is opened, so that any
// readable log works, a pipe included. Line k (counted from 1 over every
// line of the file, however long) belongs to segment k.
class HashLog {
public:
    // A log larger than this is refused: no imaging tool writes one, and an
    // endless input must not hold the run.
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

    // kCharacterDevice: refused unread (/dev/zero, a terminal, NUL).
    enum class Load { kWhole, kReadError, kTooLarge, kCharacterDevice };

    // Reads `stream` (opened in binary mode) to its end, from its start
    // where it can be rewound. A read error keeps the lines read whole
    // before it; a log past kMaxBytes keeps none, nor does a character
    // device, which is not read at all. A null stream has no lines.
    explicit HashLog(std::FILE* stream);

    Load load() const { return load_; }

    // Line k without its line end (CR LF or LF); false when the log has no
    // line k.
    bool read_line(std::int64_t k, std::string& line) const;

private:
    void index_lines();

    Load load_ = Load::kWhole;
    std::string text_;
    // Line k occupies the bytes [line_starts_[k - 1], line_starts_[k]), its
    // line end included; the last entry is the end of the last line.
    std::vector<std::size_t> line_starts_;
};

enum class SegmentMatch { kMatch, kMismatch, kNotInLog };

struct RecoveryRequest {
    bool on = false;          // -r given
    std::string batch_name;   // exactly as typed
};

struct MatchOutcome {
    SegmentMatch match = SegmentMatch::kNotInLog;
    bool batch_failed = false;  // a recovery line was due but could not be written
};

// Compares line k's hash with `digest` (32 hex digits), ignoring case. A log
// without line k gives kNotInLog and writes nothing. On a mismatch with
// recovery on, appends one sectgrab line to the batch file, opening and
// closing it around that line.
MatchOutcome match_segment_hash(const HashLog& log, std::int64_t segment_number,
                                const char* digest, const RecoveryRequest& recovery);
