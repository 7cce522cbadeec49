// Pipe lines: "k begin | end | hash" with a line number (the log of the
// usage screen, read by line position elsewhere) and "begin | end | hash"
// without one, as dcfldd writes them with
// hashformat="#window_start# | #window_end# | #hash#".
#include "verify/log_format.h"
#include "verify/log_text.h"

namespace {

// "begin | end | hash": bytes, begin exact; whether end is the last byte or
// one past it is for the reader to tell from the windows around it.
bool read_pipe_window(std::string_view line, LineFacts& facts) {
    LineScanner s(trim(line));
    std::uint64_t begin = 0, end = 0;
    std::string_view hash;
    s.skip_blanks();
    if (!s.number(begin)) return false;
    s.skip_blanks();
    if (!s.literal("|")) return false;
    s.skip_blanks();
    if (!s.number(end)) return false;
    s.skip_blanks();
    if (!s.literal("|")) return false;
    s.skip_blanks();
    if (!s.hex(hash) || !s.at_end()) return false;
    auto algorithm = algorithm_of_hex_length(hash.size());
    if (!algorithm || end == ~std::uint64_t{0}) return false;
    facts.says = LineFacts::Says::kWindow;
    facts.begin = {begin, begin};
    facts.end = {end, end + 1};
    facts.two_ends = true;
    facts.algorithm = *algorithm;
    facts.hash = hash;
    return true;
}

class PipeFormat : public LogFormat {
public:
    LineFacts read(std::string_view line) override {
        LineFacts facts;
        if (trim(line).empty()) return facts;
        if (read_pipe_window(line, facts) || read_dcfldd_total(line, facts) || read_total_line(line, facts)) {
            return facts;
        }
        facts.says = LineFacts::Says::kUnknown;
        return facts;
    }
};

}  // namespace

// A number, blanks, a number, then the first "|": the line number before
// the begin number. Such a log is always the numbered one.
bool looks_numbered_pipe(std::string_view line) {
    LineScanner s(line);
    if (!s.digits() || !s.blanks() || !s.digits()) return false;
    s.skip_blanks();
    return s.literal("|");
}

bool looks_pipe(std::string_view line) {
    LineFacts facts;
    return read_pipe_window(line, facts);
}

std::unique_ptr<LogFormat> make_pipe_format() { return std::make_unique<PipeFormat>(); }
