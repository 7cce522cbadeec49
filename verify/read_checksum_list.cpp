// Checksum lists as coreutils writes them, one file per line:
//   GNU  "HASH  name" (text mode) or "HASH *name" (binary mode); the
//        algorithm only by the hash's length
//   BSD  "MD5 (name) = HASH", as `md5sum --tag` and BSD's md5 write it
//        (also "SHA256 (name) = HASH", OpenSSL's "MD5(name)= HASH", and
//        rhash's "CRC32 (name) = HASH")
//   SFV  "name HASH", a CRC-32 of eight hex digits after the name, as
//        rhash --sfv writes it; its comment lines start with ";"
// A name holding a backslash or a line end is escaped, and its line then
// starts with a backslash.
#include <string>

#include "verify/log_format.h"
#include "verify/log_text.h"

namespace {

struct ChecksumLine {
    HashAlgorithm algorithm = HashAlgorithm::kMd5;
    std::string_view hash;
    std::string_view name;  // as written, escapes not undone
    bool escaped = false;
};

bool read_gnu_line(std::string_view line, ChecksumLine& out) {
    LineScanner s(line);
    out.escaped = s.literal("\\");
    if (!s.hex(out.hash) || !s.literal(" ") || !(s.literal(" ") || s.literal("*"))) return false;
    auto algorithm = algorithm_of_hex_length(out.hash.size());
    out.name = s.rest();
    if (!algorithm || out.name.empty()) return false;
    out.algorithm = *algorithm;
    return true;
}

bool read_bsd_line(std::string_view line, ChecksumLine& out) {
    std::string_view text = trim(line);
    out.escaped = text.starts_with('\\');
    if (out.escaped) text.remove_prefix(1);
    std::size_t open = text.find('(');
    std::size_t equals = text.rfind('=');
    if (open == std::string_view::npos || equals == std::string_view::npos || equals < open) return false;
    std::string_view named = trim(text.substr(0, equals));
    if (!named.ends_with(')')) return false;
    auto algorithm = algorithm_of_label(trim(text.substr(0, open)));
    out.hash = trim(text.substr(equals + 1));
    out.name = named.substr(open + 1, named.size() - open - 2);
    if (!algorithm || !is_digest_of(out.hash, *algorithm) || out.name.empty()) return false;
    out.algorithm = *algorithm;
    return true;
}

bool read_sfv_line(std::string_view line, ChecksumLine& out) {
    std::string_view text = trim(line);
    std::size_t blank = text.find_last_of(" \t");
    if (blank == std::string_view::npos || text.starts_with(';') || text.starts_with('#')) return false;
    out.escaped = false;
    out.hash = text.substr(blank + 1);
    out.name = trim(text.substr(0, blank));
    if (!is_digest_of(out.hash, HashAlgorithm::kCrc32) || out.name.empty()) return false;
    out.algorithm = HashAlgorithm::kCrc32;
    return true;
}

bool read_checksum_line(std::string_view line, ChecksumLine& out) {
    return read_gnu_line(line, out) || read_bsd_line(line, out) || read_sfv_line(line, out);
}

// "\\" stands for a backslash, "\n" for LF and "\r" for CR; anything else
// after a backslash is kept as written.
void unescape(std::string_view name, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '\\' && i + 1 < name.size()) {
            char next = name[i + 1];
            if (next == '\\' || next == 'n' || next == 'r') {
                out += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
                ++i;
                continue;
            }
        }
        out += c;
    }
}

class ChecksumListFormat : public LogFormat {
public:
    LineFacts read(std::string_view line) override {
        LineFacts facts;
        std::string_view text = trim(line);
        if (text.empty() || text.starts_with('#') || text.starts_with(';')) return facts;
        ChecksumLine checksum;
        if (!read_checksum_line(line, checksum)) {
            facts.says = LineFacts::Says::kUnknown;
            return facts;
        }
        facts.says = LineFacts::Says::kNamedFile;
        facts.algorithm = checksum.algorithm;
        facts.hash = checksum.hash;
        facts.name = checksum.name;
        if (checksum.escaped) {
            unescape(checksum.name, name_);
            facts.name = name_;
        }
        return facts;
    }

private:
    std::string name_;
};

}  // namespace

bool looks_checksum_list(std::string_view line) {
    ChecksumLine checksum;
    return read_checksum_line(line, checksum);
}

std::unique_ptr<LogFormat> make_checksum_list_format() { return std::make_unique<ChecksumListFormat>(); }
