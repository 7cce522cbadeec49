// A total in words of the writer's own, as dcfldd's totalhashformat= makes
// it ("md5 total: hash", "#algorithm# total | #hash#") or as a note written
// by hand ("SHA-256 of the image: hash"): a line that names one algorithm
// and holds one digest of that algorithm's length, and no range. Any kind
// of log reads such a line as a total; a log of nothing else is a log of
// totals alone.
#include "verify/log_format.h"
#include "verify/log_text.h"

namespace {

bool is_separator(char c) {
    return is_space(c) || c == ':' || c == '=' || c == '|' || c == '(' || c == ')' || c == '[' || c == ']' ||
           c == ',' || c == ';' || c == '"' || c == '\'' || c == '#';
}

bool all_digits(std::string_view word) {
    for (char c : word) {
        if (!is_digit(c)) return false;
    }
    return true;
}

bool all_hex(std::string_view word) {
    for (char c : word) {
        if (!is_hex_digit(c)) return false;
    }
    return true;
}

class TotalLineFormat : public LogFormat {
public:
    LineFacts read(std::string_view line) override {
        LineFacts facts;
        if (trim(line).empty()) return facts;
        if (!read_total_line(line, facts)) facts.says = LineFacts::Says::kUnknown;
        return facts;
    }
};

}  // namespace

bool read_total_line(std::string_view line, LineFacts& facts) {
    std::optional<HashAlgorithm> named;
    std::string_view digest;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && is_separator(line[at])) ++at;
        std::size_t start = at;
        while (at < line.size() && !is_separator(line[at])) ++at;
        std::string_view word = line.substr(start, at - start);
        if (word.empty()) break;
        if (auto algorithm = algorithm_of_label(word)) {
            if (named) return false;  // two algorithms: whose digest is it?
            named = algorithm;
        } else if (word.size() >= 8 && all_hex(word) && !all_digits(word)) {
            if (!digest.empty()) return false;
            digest = word;
        } else if (all_digits(word)) {
            return false;  // a number: a range, a size, a date
        }
    }
    if (!named || !is_digest_of(digest, *named)) return false;
    say_total(facts, *named, digest);
    return true;
}

bool looks_total_line(std::string_view line) {
    LineFacts facts;
    return read_total_line(line, facts);
}

std::unique_ptr<LogFormat> make_total_line_format() { return std::make_unique<TotalLineFormat>(); }
