// The numbered pipe log, "k begin | end | hash", read by position: line k
// holds the digest of segment k. The fields of one line as the matcher
// takes them apart, and the matcher itself, with a re-capture command
// appended for every segment that does not match.
#pragma once

#include <cstdint>
#include <string_view>

#include "verify/log_model.h"
#include "verify/recovery_batch.h"

class HashLog;

struct NumberedPipeLine {
    // From the first hex digit of the hash field to the end of the text;
    // points into the line it was taken from.
    std::string_view hash_text;
    // The range to capture again: begin as written, end the last unit of it.
    // Both saturate at the limits of 64 bits; end is never negative.
    std::int64_t begin = 0;
    std::int64_t end = 0;
};

// `line` is one line of the log without its line end.
NumberedPipeLine split_numbered_pipe_line(std::string_view line);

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
