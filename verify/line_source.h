// The hash log as a run of lines, read once from its start: the readers
// pull one line at a time and never seek, so that a pipe will do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class LineSource {
public:
    virtual ~LineSource() = default;
    // The next line without its line end; false at the end of the log. The
    // view stays valid until the next call.
    virtual bool next_line(std::string_view& line) = 0;
};

// Lines out of bytes that the caller reads. `read` puts up to `size` bytes
// into `buffer` and returns how many; 0 ends the log, and so does
// kReadFailed, which also drops the line it cut off: a log that cannot be
// read to its end keeps the lines read whole before the failure.
//
// Every LF ends a line and a CR right before it goes with it; a lone CR stays
// in the line. A last line without LF counts when it is not empty. A line
// longer than `longest` bytes comes out cut to its first `longest` bytes,
// the rest of it skipped, so that memory stays within `longest` plus one
// read whatever the log holds.
class ByteLineSource : public LineSource {
public:
    using ReadBytes = std::function<std::size_t(char* buffer, std::size_t size)>;
    static constexpr std::size_t kReadSize = 64 * 1024;
    static constexpr std::size_t kLongestLine = 4 * 1024 * 1024;
    static constexpr std::size_t kReadFailed = ~std::size_t{0};

    explicit ByteLineSource(ReadBytes read, std::size_t longest = kLongestLine);
    bool next_line(std::string_view& line) override;

    // Lines that came out cut so far; whether the last one did.
    std::uint64_t cut_lines() const { return cut_lines_; }
    bool last_line_cut() const { return last_cut_; }

private:
    bool fill();

    ReadBytes read_;
    std::size_t longest_;
    std::string buffer_;
    std::size_t begin_ = 0;     // start of the line being looked for
    std::size_t scanned_ = 0;   // bytes from begin_ known to hold no LF
    std::size_t end_ = 0;       // end of the bytes read
    bool at_end_ = false;
    bool skipping_ = false;     // inside the rest of a line handed out cut
    bool failed_ = false;       // a read failed: the unfinished line is dropped
    bool last_cut_ = false;
    std::uint64_t cut_lines_ = 0;
};
