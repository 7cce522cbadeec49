// What the modes write to the report: the digest blocks, with each mode's
// labels as data, the merge columns, and the lines that say what went wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "jobs/digest_run.h"
#include "jobs/input.h"
#include "jobs/run_settings.h"

// 61 blanks; report lines take prefixes of it to pad and indent.
inline constexpr char PadSpaces[] = "                                                             ";
static_assert(sizeof PadSpaces == 62);

// How one mode labels its block of digests.
struct DigestLabels {
    std::string md5;        // before the MD5 digits
    std::string after_md5;  // right after them
    std::string sha1;       // before the SHA-1 digits
    std::string sha2_gap;   // between a SHA-2 label and its digits
};
DigestLabels file_labels();   // per-file mode: " MD5        ..."
DigestLabels fill_labels();   // fill mode: " MD5:       ..."
DigestLabels final_labels();  // merge mode's final block: "FINAL MD5   ...   |  "

// The CRC line (when run), MD5, SHA-1 and the SHA-2 lines (when run; the
// 384- and 512-bit digits split over two lines, the second indented by 12),
// and the closing line end.
std::string digest_block(const DigestTexts& digests, const DigestLabels& labels);

// A merge-mode name padded to its column, then " |  " (a name wider than
// the column is followed by all of PadSpaces).
std::string merge_column(std::string_view name);

// Writes `text` to the report with one system write, so that what is
// written stands whole in the file before the next input is read and two
// runs appending to one report never cut into each other's lines. A failure
// is kept in out.report_failed.
void write_report(RunOutput& out, const std::string& text);

// ---- what went wrong ---------------------------------------------------------
// Every path is written with escaped_name().

// Merge mode's line about one segment: "\n<path>: <what>\n".
std::string segment_note(const std::string& path, const std::string& what);

void report_no_match(RunOutput& out, const std::string& pattern);
// Per-file mode: the input's block says it was not hashed, where its
// digests stop, or that it changed while it was read.
void report_unopened_file(RunOutput& out, const std::string& path);
std::string read_error_note(const std::string& path, std::uint64_t offset, RunOutput& out);
std::string size_change_note(const std::string& path, const SizeChange& change, RunOutput& out);
// Merge mode: a segment that could not be opened, read whole, or that
// changed while it was read.
void report_unopened_segment(RunOutput& out, const std::string& path);
void report_segment_read_error(RunOutput& out, const std::string& path, std::uint64_t offset);
void report_segment_size_change(RunOutput& out, const std::string& path, const SizeChange& change);
