// dcfldd's hashlog= with the default hashformat: one line per window and
// algorithm, "begin - end: hash" (bytes, end one past the last byte; the
// algorithm only by the hash's length), and after a blank line one
// "Total (md5): hash" line per algorithm, or a total in the words of its
// totalhashformat=. Without hashlog= the same lines go to standard error
// among dcfldd's progress text, "256 blocks (8Mb) written.", which ends in
// a CR and so stands at the start of the next window's line.
#include "verify/log_format.h"
#include "verify/log_text.h"

namespace {

// The line after dcfldd's progress text, if it starts with some.
std::string_view after_progress(std::string_view line) {
    LineScanner s(line);
    std::string_view size;
    if (s.digits() && s.literal(" blocks (") && s.up_to(") written.", size) && s.literal(") written.")) {
        return s.rest();
    }
    return line;
}

bool read_dcfldd_window(std::string_view line, LineFacts& facts) {
    LineScanner s(trim(after_progress(trim(line))));
    std::uint64_t begin = 0, end = 0;
    std::string_view hash;
    if (!s.number(begin) || !s.blanks() || !s.literal("-") || !s.blanks() || !s.number(end)) return false;
    if (!s.literal(":")) return false;
    s.skip_blanks();
    if (!s.hex(hash) || !s.at_end()) return false;
    auto algorithm = algorithm_of_hex_length(hash.size());
    if (!algorithm) return false;
    facts.says = LineFacts::Says::kWindow;
    facts.begin = {begin, begin};
    facts.end = {end, end};
    facts.algorithm = *algorithm;
    facts.hash = hash;
    return true;
}

// "1024+0 records in", "1024+0 records out": the end of its standard error.
bool is_record_count(std::string_view text) {
    LineScanner s(text);
    return s.digits() && s.literal("+") && s.digits() && (s.literal(" records in") || s.literal(" records out")) &&
           s.at_end();
}

class DcflddFormat : public LogFormat {
public:
    LineFacts read(std::string_view line) override {
        LineFacts facts;
        std::string_view text = trim(after_progress(trim(line)));
        if (text.empty() || is_record_count(text)) return facts;
        if (read_dcfldd_window(text, facts) || read_dcfldd_total(text, facts) || read_total_line(text, facts)) {
            return facts;
        }
        facts.says = LineFacts::Says::kUnknown;
        return facts;
    }
};

}  // namespace

bool read_dcfldd_total(std::string_view line, LineFacts& facts) {
    LineScanner s(trim(line));
    std::string_view label, hash;
    if (!s.literal("Total (") || !s.up_to(")", label) || !s.literal("):")) return false;
    s.skip_blanks();
    if (!s.hex(hash) || !s.at_end()) return false;
    auto algorithm = algorithm_of_label(label);
    if (!algorithm || !is_digest_of(hash, *algorithm)) return false;
    say_total(facts, *algorithm, hash);
    return true;
}

bool looks_dcfldd(std::string_view line) {
    LineFacts facts;
    return read_dcfldd_window(line, facts) || read_dcfldd_total(line, facts);
}

std::unique_ptr<LogFormat> make_dcfldd_format() { return std::make_unique<DcflddFormat>(); }
