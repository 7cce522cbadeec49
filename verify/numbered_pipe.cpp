#include "verify/numbered_pipe.h"

#include <cstddef>
#include <limits>
#include <string>

#include "verify/log_file.h"
#include "verify/log_text.h"

namespace {

constexpr auto kNone = std::string_view::npos;

std::size_t count_leading_digits(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && is_digit(text[n])) ++n;
    return n;
}

// Reads the digits at the start of `text` (there may be none: 0). A number
// too large for 64 bits saturates, so a runaway value in the log still
// gives a well-defined command instead of a wrapped one.
std::int64_t read_digits(std::string_view text, bool negative) {
    constexpr std::uint64_t kMagnitudeCap = std::uint64_t{1} << 63;  // |INT64_MIN|
    std::uint64_t magnitude = 0;
    for (std::size_t i = 0; i < text.size() && is_digit(text[i]); ++i) {
        unsigned digit = static_cast<unsigned>(text[i] - '0');
        magnitude = magnitude > (kMagnitudeCap - digit) / 10 ? kMagnitudeCap
                                                             : magnitude * 10 + digit;
    }
    if (negative) {
        return magnitude == kMagnitudeCap ? std::numeric_limits<std::int64_t>::min()
                                          : -static_cast<std::int64_t>(magnitude);
    }
    return magnitude == kMagnitudeCap ? std::numeric_limits<std::int64_t>::max()
                                      : static_cast<std::int64_t>(magnitude);
}

// Begin as "%ld" reads it: white space, an optional sign, digits.
std::int64_t read_begin(std::string_view rest) {
    std::size_t i = 0;
    while (i < rest.size() && is_space(rest[i])) ++i;
    bool negative = false;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) {
        negative = rest[i] == '-';
        ++i;
    }
    return read_digits(rest.substr(i), negative);
}

// End: the first run of digits after the first "|"; 0 when there is none.
std::int64_t read_end(std::string_view rest) {
    std::size_t bar = rest.find('|');
    if (bar == kNone) return 0;
    std::size_t digit = rest.find_first_of("0123456789", bar + 1);
    if (digit == kNone) return 0;
    return read_digits(rest.substr(digit), false);
}

}  // namespace

NumberedPipeLine split_numbered_pipe_line(std::string_view line) {
    // The line is a C text for the matcher: a NUL byte ends it.
    line = line.substr(0, line.find('\0'));

    // The hash field starts at the last "|", or at the start of a line
    // without one; a lone "|" in the first position comes to the same.
    std::size_t field = line.rfind('|');
    if (field == kNone) field = 0;

    // A CR or LF after the field's first character ends the text (a stray
    // line end in the field).
    std::size_t text_end = line.find_first_of("\r\n", field + 1);
    std::string_view text = line.substr(0, text_end);

    // The character after the leading number separates it from the rest and
    // ends the text for anything that starts before it: a hash field that
    // begins at or before the separator runs only up to it.
    std::size_t separator = count_leading_digits(text);
    std::size_t field_end = field <= separator ? separator : text.size();

    NumberedPipeLine fields;
    std::size_t hash_start = field;
    while (hash_start < field_end && !is_hex_digit(text[hash_start])) ++hash_start;
    fields.hash_text = text.substr(hash_start, field_end - hash_start);

    // A line holding nothing after its leading number has no range: 0 and 0.
    if (separator < text.size()) {
        std::string_view rest = text.substr(separator + 1);
        fields.begin = read_begin(rest);
        fields.end = read_end(rest);
    }
    return fields;
}

MatchOutcome match_segment_hash(HashLog& log, std::int64_t segment_number,
                                const char* digest, const RecoveryRequest& recovery) {
    MatchOutcome outcome;
    std::string line;
    if (!log.read_line(segment_number, line)) return outcome;  // not verified

    NumberedPipeLine fields = split_numbered_pipe_line(line);
    // What a cut line holds after its cut is unknown, its hash among it.
    if (!log.line_cut() && equal_ignoring_case(fields.hash_text, digest)) {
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
