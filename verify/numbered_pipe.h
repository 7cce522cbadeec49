// The fields of one hash-log line, as the matcher reads them.
#pragma once

#include <cstdint>
#include <string_view>

struct HashLogLine {
    // From the first hex digit of the hash field to the end of the text;
    // points into the line it was taken from.
    std::string_view hash_text;
    // The range to capture again: begin as written, end the last unit of it.
    // Both saturate at the limits of 64 bits; end is never negative.
    std::int64_t begin = 0;
    std::int64_t end = 0;
};

// `line` is one line of the log without its line end.
HashLogLine split_hash_log_line(std::string_view line);
