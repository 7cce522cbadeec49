// One reader per log format, in its read_<tool>.cpp, with a recogniser
// beside it (the table of log kinds names both): each takes the log's lines
// in order and says what every line holds. The reader front (log_reader.h)
// recognises the format, puts window lines together, checks their order
// and collects the totals; the formats only know their own lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "verify/log_model.h"

// What one line of a log holds. The views point into the line, or into the
// format's own storage, and stay valid until the format reads its next line.
struct LineFacts {
    enum class Says : std::uint8_t {
        kNothing,    // a line the format knows and that carries nothing to check (banner, blank)
        kUnknown,    // not a line of this format
        kWindow,     // begin, end, two_ends, algorithm, hash; name where the line gives one
        kTotal,      // algorithm, hash
        kNamedFile,  // name; algorithm and hash where the line gives one
        kLength,     // length: the image's length in bytes
    };
    Says says = Says::kNothing;
    Place begin;
    Place end;
    bool two_ends = false;  // as Window::two_ends
    HashAlgorithm algorithm = HashAlgorithm::kMd5;
    std::string_view hash;
    std::string_view name;
    std::uint64_t length = 0;
};

// The line gives the whole image's digest of `algorithm`.
inline void say_total(LineFacts& facts, HashAlgorithm algorithm, std::string_view hash) {
    facts.says = LineFacts::Says::kTotal;
    facts.algorithm = algorithm;
    facts.hash = hash;
}

// Lines that no sane log holds are never read as records: the longest
// record line of any format (a path in a segment list, a named file in a
// checksum list) is far shorter.
inline constexpr std::size_t kLongestRecordLine = 64 * 1024;

class LogFormat {
public:
    virtual ~LogFormat() = default;
    virtual LineFacts read(std::string_view line) = 0;
    // More facts of the line read last, one at a time (a line that gives a
    // file's digests of several algorithms); false when it gave no more.
    virtual bool read_more(LineFacts&) { return false; }
    // On a second reading, before its first line: what the first learnt.
    virtual void know(const LogLayout&) {}
    // Adds what the lines read so far tell of the whole log's layout.
    virtual void learn(LogLayout&) const {}
};

// Shared by dcfldd's default lines and the pipe lines: "Total (md5): hash".
bool read_dcfldd_total(std::string_view line, LineFacts& facts);
// A total in words of the writer's own (read_total_line.cpp): one algorithm
// named, one digest of its length, no number besides.
bool read_total_line(std::string_view line, LineFacts& facts);
