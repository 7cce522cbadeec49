// Hash logs in memory for the reader tests (and the reader's fuzz harness),
// read through the same line splitter as a file, and everything a reader
// hands out, gathered.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "verify/line_source.h"
#include "verify/log_reader.h"

// The log's bytes, handed to the splitter `read_size` bytes at a time so
// that lines cross the reads.
class MemoryLog {
public:
    explicit MemoryLog(std::string bytes, std::size_t read_size = 4096,
                       std::size_t longest = ByteLineSource::kLongestLine)
        : bytes_(std::move(bytes)),
          source_([this, read_size](char* buffer, std::size_t size) {
              std::size_t n = std::min({size, read_size, bytes_.size() - at_});
              std::memcpy(buffer, bytes_.data() + at_, n);
              at_ += n;
              return n;
          }, longest) {}

    ByteLineSource& lines() { return source_; }

private:
    std::string bytes_;
    std::size_t at_ = 0;
    ByteLineSource source_;
};

struct ReadLog {
    LogKind kind = LogKind::kNumberedPipe;
    bool recognised = true;  // on the first reading
    std::vector<Window> windows;
    std::vector<ListedFile> files;
    std::vector<std::string> lines;  // numbered pipe logs only
    Totals totals;
    ExpectedLength length;
    std::uint64_t unknown_lines = 0;
    bool at_end = false;
    std::uint64_t windows_read = 0;
    LogLayout layout;
};

// Reads the whole log the way the matcher will: the items first, then the
// rest for the totals.
inline ReadLog read_all(HashLogReader& reader) {
    ReadLog out;
    out.kind = reader.kind();
    out.recognised = reader.recognised();
    Window window;
    while (reader.next_window(window)) out.windows.push_back(window);
    ListedFile file;
    while (reader.next_named_file(file)) out.files.push_back(file);
    std::string_view line;
    while (reader.next_line(line)) out.lines.emplace_back(line);
    reader.read_to_end();
    out.totals = reader.totals();
    out.length = reader.expected_length();
    out.unknown_lines = reader.unknown_lines();
    out.at_end = reader.at_end();
    out.windows_read = reader.windows_read();
    out.layout = reader.layout();
    return out;
}

// Reads the log twice, as a run does: once to recognise it and learn its
// layout, then again from its start with what the first reading learnt.
// The second reading's items.
inline ReadLog read_log(const std::string& bytes, std::size_t read_size = 4096,
                        std::size_t longest = ByteLineSource::kLongestLine) {
    MemoryLog first(bytes, read_size, longest);
    HashLogReader first_reader(first.lines());
    ReadLog first_items = read_all(first_reader);
    MemoryLog second(bytes, read_size, longest);
    HashLogReader reader(second.lines(), first_items.kind, first_items.layout);
    ReadLog items = read_all(reader);
    items.recognised = first_items.recognised;
    return items;
}

inline const Total& total_of(const ReadLog& log, HashAlgorithm algorithm) {
    return log.totals[static_cast<std::size_t>(algorithm)];
}
