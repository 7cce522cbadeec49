// Reads an imaging tool's hash log once, from its first line to its last,
// and tells which tool wrote it from what it holds. What the log vouches for
// comes out one item at a time, in the log's order, so that memory stays
// the same however long the log: windows for dcfldd, dc3dd and pipe logs,
// named files for FTK Imager's segment list and checksum lists, and lines
// for the numbered pipe log, which the segment matcher reads by position.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "verify/line_source.h"
#include "verify/log_kinds.h"
#include "verify/log_model.h"

class LogFormat;
struct LineFacts;

class HashLogReader {
public:
    // Looks at the first lines (at most kRecognitionLines lines or about
    // kRecognitionBytes bytes): the first that shows a writer decides, but
    // a line that starts with a line number (a number, blanks, a number,
    // then "|") makes it a numbered pipe log, and so does a log that shows
    // no writer. A log with no line that shows a writer, no line number
    // and no "|" anywhere in those lines is not recognised: it is no log of
    // any kind. The lines looked at are kept and read again by the calls
    // below.
    static constexpr std::size_t kRecognitionLines = 1000;
    static constexpr std::size_t kRecognitionBytes = 256 * 1024;
    explicit HashLogReader(LineSource& source);
    // A log already recognised (read again from its start): nothing is
    // looked at twice. `layout`: what the first reading learnt of it.
    HashLogReader(LineSource& source, LogKind kind, const LogLayout& layout = {});
    ~HashLogReader();
    HashLogReader(const HashLogReader&) = delete;
    HashLogReader& operator=(const HashLogReader&) = delete;

    LogKind kind() const { return kind_; }
    bool recognised() const { return recognised_; }

    // The numbered pipe log's lines, from its first; false after the last,
    // and always for the other kinds.
    bool next_line(std::string_view& line);

    // The next window of a pipe, dcfldd or dc3dd log, in the log's order;
    // false after the last, and always for the other kinds. Lines of one
    // range in a row make one window with a digest per algorithm (dc3dd
    // lists each algorithm's pieces apart, so its windows carry those of its
    // first algorithm only: MD5 where it computed MD5). A window that starts
    // before an earlier one ends, holds no byte, or has two different
    // digests of one algorithm comes out with its fault set. A pipe line's
    // end is read as the window after it, or the log's other windows, show
    // that the log writes its ends; where nothing shows it, the window has
    // two_ends. `window` is overwritten; its strings' room is reused.
    bool next_window(Window& window);

    // The next file named by FTK Imager's segment list or by a checksum
    // list, in the log's order; false after the last, and always for the
    // other kinds.
    bool next_named_file(ListedFile& file);

    // Reads what is left of the log without handing it out.
    void read_to_end();
    bool at_end() const { return at_end_; }

    // Complete once the log has been read to its end.
    const Totals& totals() const { return totals_; }
    // What this reading learnt of the log's layout, for a second one.
    LogLayout layout() const;
    const ExpectedLength& expected_length() const { return length_; }
    // Whether the log gives digests of this algorithm anywhere.
    bool gives(HashAlgorithm algorithm) const;
    std::uint64_t windows_read() const { return windows_read_; }
    // Lines that are no line of the log's format (junk, cut or overlong
    // lines): they vouch for nothing.
    std::uint64_t unknown_lines() const { return unknown_lines_; }

private:
    void recognise();
    bool pull_line(std::string_view& line);
    bool pull_facts(LineFacts& facts);
    void note_total(HashAlgorithm algorithm, std::string_view hash);
    void note_length(std::uint64_t bytes);
    void start_window(Window& window, const LineFacts& facts);
    void add_hash(Window& window, HashAlgorithm algorithm, std::string_view hash);
    void finish_window(Window& window, const Window* next);
    void read_end(Window& window, const Window* next);

    LineSource& source_;
    LogKind kind_ = kDefaultLogKind;
    bool recognised_ = true;
    LogLayout given_;    // what a first reading learnt, on a second one
    LogLayout learnt_;   // what this reading has seen of the ends of pipe lines
    std::unique_ptr<LogFormat> format_;
    bool source_done_ = false;
    bool at_end_ = false;

    // The lines looked at to recognise the log, read again first.
    std::string looked_at_;
    std::vector<std::size_t> looked_at_ends_;
    std::size_t replayed_ = 0;

    Window pending_;
    bool has_pending_ = false;
    bool any_window_ = false;
    std::uint64_t furthest_end_ = 0;  // the greatest least end of the windows so far

    Totals totals_;
    ExpectedLength length_;
    unsigned algorithms_seen_ = 0;
    std::uint64_t windows_read_ = 0;
    std::uint64_t unknown_lines_ = 0;
};
