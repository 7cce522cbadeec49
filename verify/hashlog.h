// Matching a segment digest against its line of the imaging tool's hash log,
// and appending a re-capture command for every segment that does not match.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The hash log, read through a stream that stays open for the whole run.
// Line k (counted from 1 over every line of the file, however long) belongs
// to segment k. The offsets of the lines are found once, on first use; after
// that each read seeks straight to its line.
class HashLog {
public:
    // `stream` is opened in binary mode ("rb"); CR LF is stripped here.
    explicit HashLog(std::FILE* stream) : stream_(stream) {}

    // Line k without its line end (CR LF or LF); false when the log has no
    // line k or it cannot be read.
    bool read_line(std::int64_t k, std::string& line);

private:
    void index_lines();
    bool seek_to(std::int64_t offset);

    std::FILE* stream_;
    bool indexed_ = false;
    // Line k occupies the bytes [line_starts_[k - 1], line_starts_[k]), its
    // line end included; the last entry is the end of the last line.
    std::vector<std::int64_t> line_starts_;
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
MatchOutcome match_segment_hash(HashLog& log, std::int64_t segment_number,
                                const char* digest, const RecoveryRequest& recovery);
