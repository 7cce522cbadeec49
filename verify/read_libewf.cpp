// libewf's tools: the -l log of ewfacquire, ewfexport and ewfverify, one line
// per algorithm ("MD5 hash calculated over data:\t\thash", and ewfverify's
// "MD5 hash stored in file:\t\thash" or "N/A"), and the .info file ewfexport
// writes beside raw segments (`<MD5 type="utf8-string">hash</MD5>` under
// <integrity_hash_values>). All of them are the whole image's digests; a
// digest stored in the file that differs from the one calculated over the
// data makes the total conflicting, as any total given twice.
#include "verify/log_format.h"
#include "verify/log_text.h"

namespace {

// "MD5 hash calculated over data:" and "MD5 hash stored in file:".
bool read_log_line(std::string_view text, LineFacts& facts, bool& known) {
    std::size_t blank = text.find(' ');
    std::size_t colon = text.find(':');
    if (blank == std::string_view::npos || colon == std::string_view::npos || colon < blank) return false;
    auto algorithm = algorithm_of_label(text.substr(0, blank));
    std::string_view what = text.substr(blank + 1, colon - blank - 1);
    if (!algorithm ||
        !(equal_ignoring_case(what, "hash calculated over data") || equal_ignoring_case(what, "hash stored in file"))) {
        return false;
    }
    known = true;
    std::string_view value = trim(text.substr(colon + 1));
    if (!is_digest_of(value, *algorithm)) return true;  // "N/A": not computed
    say_total(facts, *algorithm, value);
    return true;
}

// `<MD5 type="utf8-string">hash</MD5>`.
bool read_info_line(std::string_view text, LineFacts& facts) {
    LineScanner s(text);
    std::string_view label, hash;
    if (!s.literal("<") || !s.up_to(" ", label) || !s.literal(" type=\"utf8-string\">") || !s.hex(hash) ||
        !s.literal("</") || !s.literal(label) || !s.literal(">") || !s.at_end()) {
        return false;
    }
    auto algorithm = algorithm_of_label(label);
    if (!algorithm || !is_digest_of(hash, *algorithm)) return false;
    say_total(facts, *algorithm, hash);
    return true;
}

bool is_info_tag(std::string_view text) {
    return text == "<information_values>" || text == "</information_values>" || text == "<integrity_hash_values>" ||
           text == "</integrity_hash_values>";
}

class LibewfFormat : public LogFormat {
public:
    LineFacts read(std::string_view line) override {
        LineFacts facts;
        std::string_view text = trim(line);
        bool known = false;
        if (text.empty() || is_info_tag(text) || read_log_line(text, facts, known) || read_info_line(text, facts)) {
            return facts;
        }
        if (!read_total_line(text, facts)) facts.says = LineFacts::Says::kUnknown;
        return facts;
    }
};

}  // namespace

bool looks_libewf(std::string_view line) {
    std::string_view text = trim(line);
    LineFacts facts;
    bool known = false;
    read_log_line(text, facts, known);
    return known || text == "<integrity_hash_values>" || read_info_line(text, facts);
}

std::unique_ptr<LogFormat> make_libewf_format() { return std::make_unique<LibewfFormat>(); }
