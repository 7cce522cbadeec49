// The hash log as a run of lines, read once from its start: the readers
// pull one line at a time and never seek, so that a pipe will do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "verify/text_decoder.h"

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
// read to its end keeps the lines read whole before the failure. The bytes
// are decoded first (TextDecoder): a UTF-8 byte-order mark is dropped and
// UTF-16 comes out as UTF-8.
//
// Every LF ends a line and a CR right before it goes with it. With
// LineEnds::kLfOrCr a lone CR ends a line too (tools that show progress on
// the console write it, and their logs kept from standard error hold it);
// with kLf it stays in the line. A last line without a line end counts when
// it is not empty. A line longer than `longest` bytes comes out cut to its
// first `longest` bytes, the rest of it skipped, so that memory stays
// within `longest` plus one read whatever the log holds.
enum class LineEnds : std::uint8_t { kLf, kLfOrCr };

class ByteLineSource : public LineSource {
public:
    using ReadBytes = std::function<std::size_t(char* buffer, std::size_t size)>;
    static constexpr std::size_t kReadSize = 64 * 1024;
    static constexpr std::size_t kLongestLine = 4 * 1024 * 1024;
    static constexpr std::size_t kReadFailed = ~std::size_t{0};

    explicit ByteLineSource(ReadBytes read, std::size_t longest = kLongestLine,
                            LineEnds ends = LineEnds::kLfOrCr);
    bool next_line(std::string_view& line) override;

    // Lines that came out cut so far; whether the last one did.
    std::uint64_t cut_lines() const { return cut_lines_; }
    bool last_line_cut() const { return last_cut_; }

    // How the bytes were decoded, and the lines handed out so far that hold
    // a code unit that is no character (counted from 1; 0: none).
    TextEncoding encoding() const { return decoder_.encoding(); }
    std::uint64_t undecodable_lines() const { return undecodable_lines_; }
    std::uint64_t first_undecodable_line() const { return first_undecodable_; }

private:
    bool fill();
    const char* find_line_end(const char* from, std::size_t size) const;
    bool hand_out(std::string_view& line, const char* start, std::size_t length);

    ReadBytes read_;
    std::size_t longest_;
    LineEnds ends_;
    TextDecoder decoder_;
    std::string raw_;           // one read, before decoding
    std::string buffer_;        // decoded text
    std::size_t begin_ = 0;     // start of the line being looked for
    std::size_t scanned_ = 0;   // bytes from begin_ known to hold no line end
    std::size_t end_ = 0;       // end of the text decoded
    bool at_end_ = false;
    bool skipping_ = false;     // inside the rest of a line handed out cut
    bool failed_ = false;       // a read failed: the unfinished line is dropped
    bool last_cut_ = false;
    std::uint64_t cut_lines_ = 0;
    std::uint64_t lines_ = 0;
    std::uint64_t undecodable_lines_ = 0;
    std::uint64_t first_undecodable_ = 0;
};
