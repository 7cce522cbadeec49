// The imaging tool's hash log as a run reads it: taken in or refused, told
// apart by its writer, and read again from its start as often as the run
// needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "verify/log_kinds.h"
#include "verify/line_source.h"
#include "verify/log_model.h"

class HashLogReader;

// What a first reading of the log found: who wrote it and what it vouches
// for, for the report's first line.
struct LogSummary {
    LogKind kind = kDefaultLogKind;
    std::uint64_t windows = 0;  // windows (dc3dd: pieces) of a pipe, dcfldd or dc3dd log
    unsigned algorithms = 0;    // 1 << HashAlgorithm for every algorithm it gives a digest of
    bool totals = false;        // it gives the whole image's digest of some algorithm
    std::uint64_t files = 0;    // the files a checksum list names
    LogLayout layout;           // for the reading beside the segments
    unsigned total_algorithms = 0;   // 1 << HashAlgorithm for every algorithm it gives that digest of
    std::uint64_t furthest_end = 0;  // the greatest end of a window, read the longest way
    TextEncoding encoding = TextEncoding::kBytes;
    std::uint64_t undecodable_lines = 0;      // lines holding a code unit that is no character
    std::uint64_t first_undecodable_line = 0;  // counted from 1; 0: none

    bool gives(HashAlgorithm algorithm) const { return (algorithms >> static_cast<unsigned>(algorithm)) & 1u; }
};

// The log, read from its start as often as the run needs: once to tell
// who wrote it and count what it holds, then once more while the segments
// are read. A regular file is read from the file each time, so that memory
// stays the same however long the log; anything else (a pipe) is read into
// memory once, which bounds its size more tightly.
class HashLog {
public:
    // A log held in memory larger than this is refused: no imaging tool
    // writes one, and an endless input must not hold the run.
    static constexpr std::uint64_t kMaxBytes = std::uint64_t{64} << 20;
    // A log file larger than this is refused: the log of a disk of petabytes
    // with a window per mebibyte is smaller.
    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{4} << 30;
    // A line of the numbered pipe log is read whole up to this length; a
    // longer line never matches (as much as a log held in memory may hold).
    static constexpr std::size_t kLongestLine = std::size_t{64} << 20;

    // kCharacterDevice: refused unread (/dev/zero, a terminal, NUL).
    // kNotALog: read, but no line of it is a line of any kind of log.
    enum class Load { kWhole, kReadError, kTooLarge, kCharacterDevice, kNotALog };

    // Reads `stream` (opened in binary mode) into memory, to its end, from
    // its start where it can be rewound. A read error keeps the lines read
    // whole before it; a log past kMaxBytes keeps none, nor does a character
    // device, which is not read at all. A null stream has no lines. The
    // caller keeps the stream.
    explicit HashLog(std::FILE* stream);
    // The regular file that `stream` (binary) reads, `size` bytes long, read
    // from the file itself; takes the stream and closes it.
    HashLog(std::FILE* stream, std::uint64_t size);
    ~HashLog();
    HashLog(const HashLog&) = delete;
    HashLog& operator=(const HashLog&) = delete;

    Load load() const { return load_; }
    // Whether the run must do without the log: it is too large, a
    // character device, or no log at all. Such a log checks nothing, and
    // the run says so.
    bool refused() const {
        return load_ == Load::kTooLarge || load_ == Load::kCharacterDevice || load_ == Load::kNotALog;
    }
    // The size bound the log was held to: kMaxBytes or kMaxFileBytes.
    std::uint64_t size_bound() const { return bound_; }
    const LogSummary& summary() const { return summary_; }

    // Line k of the numbered pipe log (counted from 1 over every line,
    // however long), without its line end; false when the log has no line
    // k. Lines are read on from the last one asked for; asking for an
    // earlier one reads the log again from its start.
    bool read_line(std::int64_t k, std::string& line);
    // Whether that line was longer than kLongestLine, and came out cut.
    bool line_cut() const { return line_cut_; }

    // A reader of the windows, named files and totals of a log that is not
    // read by line number, from the log's start. It stays valid until the
    // next call here.
    HashLogReader& read_again();

private:
    std::size_t read_bytes(char* buffer, std::size_t size);
    void start_pass(std::size_t longest, LineEnds ends);
    void summarise();

    std::FILE* file_ = nullptr;  // a regular file, owned
    std::string text_;           // otherwise the whole log
    std::uint64_t at_ = 0;       // bytes read in this pass
    std::uint64_t bound_ = kMaxBytes;
    Load load_ = Load::kWhole;
    LogSummary summary_;

    std::unique_ptr<ByteLineSource> lines_;
    std::unique_ptr<HashLogReader> reader_;
    bool numbered_pass_ = false;
    std::int64_t lines_read_ = 0;   // numbered pass: lines read so far
    std::int64_t line_number_ = 0;  // the number of the line kept in line_; 0 for none
    std::string line_;
    bool line_cut_ = false;
};
