// The kinds of hash log the program reads, one row each: the name the
// report gives it, the line that shows it, the reader of its lines, and the
// way merge mode checks segments against it. Everything else asks the table,
// so that a new kind is a value of LogKind, its reader in a
// read_<tool>.cpp, and its row in log_kinds.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

class LogFormat;

enum class LogKind : std::uint8_t {
    kNumberedPipe,  // "k begin | end | hash", line k for segment k; also any log not recognised
    kPipe,          // "begin | end | hash" without a line number
    kDcfldd,        // "begin - end: hash" per window and algorithm, "Total (md5): hash"
    kDc3dd,         // hlog=, mlog= or log=: pieces in sectors, totals
    kFtkImager,     // the .txt beside the first segment: totals, segment list, sector count
    kGuymager,      // the .info: totals
    kLibewf,        // ewfacquire/ewfexport/ewfverify -l logs, ewfexport's .info: totals
    kChecksumList,  // md5sum/sha1sum/sha256sum, GNU lines or BSD (--tag) lines, SFV lines
    kCertutil,      // certutil -hashfile: "MD5 hash of F:", the digest on the next line
    kGetFileHash,   // PowerShell's Get-FileHash: table, list or CSV
    kHashdeep,      // "%%%% HASHDEEP-1.0", then "size,md5,sha256,filename" lines
    kTotalLine,     // totals alone, each in words of the writer's own ("md5 total: hash")
};

// How merge mode checks the segments against a log.
enum class LogCheck : std::uint8_t {
    kByLineNumber,  // line k holds the digest of segment k
    kByFileName,    // the line that names a segment's file holds its digest
    kByWindows,     // byte ranges of the stream with their digests, and totals
    kTotalsOnly,    // the whole image's digests; a segment gets no mark of its own
};

struct LogKindRow {
    LogKind kind;
    const char* name;                             // as the report writes it
    bool (*looks)(std::string_view line);         // whether the line alone shows this kind
    std::unique_ptr<LogFormat> (*make_format)();  // the reader of its lines; null: read by position
    LogCheck check;
    bool names_files;          // it lists files by name: the segment files, or the files it vouches for
    const char* window;        // what the report calls one of its windows
};

// The kind a log is taken for when no line shows another writer, and when
// any line looked at is one of its lines.
inline constexpr LogKind kDefaultLogKind = LogKind::kNumberedPipe;

// Every kind, in the order a line is tried against them.
std::span<const LogKindRow> log_kinds();
const LogKindRow& log_kind(LogKind kind);
