// What the modes write to the report: the digest blocks, with each mode's
// labels as data, the merge columns, and the lines that say what went wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stream/digest_run.h"
#include "stream/input.h"
#include "jobs/run_settings.h"
#include "jobs/verdict.h"
#include "verify/log_file.h"
#include "verify/segment_list.h"
#include "verify/window_matcher.h"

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

// Writes `text` to the status stream as it is, names and all: through the
// console's wide output where the stream is a Windows console.
void write_status(RunOutput& out, const std::string& text);

// ---- what went wrong ---------------------------------------------------------
// Every path is written with escaped_name(); `why` is the system's reason,
// which ends every line that says an input could not be opened or read.

// Merge mode's line about one segment: "\n<path>: <what>\n".
std::string segment_note(const std::string& path, const std::string& what);

// " (in use by another process)"; "" for no reason.
std::string reason_suffix(const std::string& why);

void report_no_match(RunOutput& out, const std::string& pattern);
// Per-file mode: the input's block says it was not hashed, where its
// digests stop, or that it changed while it was read.
void report_unopened_file(RunOutput& out, const std::string& path, const std::string& why);
std::string read_error_note(const std::string& path, std::uint64_t offset, const std::string& why, RunOutput& out);
std::string size_change_note(const std::string& path, const SizeChange& change, RunOutput& out);
// Merge mode: a segment that could not be opened, read whole, or that
// changed while it was read.
void report_unopened_segment(RunOutput& out, const std::string& path, const std::string& why);
void report_segment_read_error(RunOutput& out, const std::string& path, std::uint64_t offset,
                               const std::string& why);
void report_segment_size_change(RunOutput& out, const std::string& path, const SizeChange& change);

// ---- the hash log ------------------------------------------------------------

// `text` with its ASCII letters in upper case: a log's hex digest as the
// report writes digests.
std::string upper(std::string text);
// `choice` with the digests of `algorithms` (1 << HashAlgorithm each) added:
// those a log or list gives besides the ones the options ask for. What the
// report shows stays the options' alone.
DigestChoice with_algorithms(DigestChoice choice, unsigned algorithms);

// What was read, "\nHash log: dc3dd, 5 pieces, md5 sha1\n", for every log
// but the numbered pipe log.
std::string hash_log_line(const LogSummary& summary);
// The same with `holding` for what the log holds ("totals of image.dd").
std::string hash_log_line(const LogSummary& summary, const std::string& holding);
// "WARNING: line 3 of <path> cannot be decoded (UTF-16 LE); it vouches for
// nothing", or the count of such lines and the first; "" when every line
// could be.
std::string undecodable_lines_warning(const LogSummary& summary, const std::string& path);

// Why the log that -v named checks nothing, "NOT VERIFIED: ...": it was
// refused (`refused`), or it could not be opened; "" when -v named none.
std::string not_verified_line(const RunSettings& settings, const HashLog* refused);

// Why a refused log is not read: "is larger than 67,108,864 bytes", "is a
// character device".
std::string refusal_reason(const HashLog& log);
// A segment's mark: "\n<path>: <md5> MISMATCH\n" or "... NOT IN HASHLOG\n";
// nothing for a match.
std::string segment_mark_line(const std::string& path, const char* md5, SegmentMatch match);
// A window that did not match or could not be checked; `path` is the
// segment it begins in.
std::string window_line(const std::string& path, const WindowFinding& finding);
// What window lines of the kind of `finding` are, for a RepeatLimit:
// "mismatching windows", "windows NOT CHECKED (OUT OF ORDER IN HASHLOG)";
// "" for the lines about windows past the end, which are few.
std::string window_line_kind(const WindowFinding& finding);
// The final digests of a merge run: every one computed (the options' and
// those the log gives totals of), and those the final block shows (the
// options' alone; "" for the others).
struct FinalDigests {
    DigestTexts computed;
    DigestTexts shown;
};
// One of the log's totals against the final digest of its algorithm.
struct TotalCheck {
    enum class Outcome { kMatches, kMismatch, kNotComputed, kTwoValues };
    HashAlgorithm algorithm;
    Outcome outcome;
    std::string log_hash;  // upper-case
    std::string ours;      // the image's, for a mismatch the final block does not show
    std::string option;    // the option that computes it, for kNotComputed
};
std::vector<TotalCheck> check_totals(const Totals& totals, const FinalDigests& digests);
// The totals' lines after the final block; none is checked when the
// stream was not read whole. A mismatch of a digest that the final block
// does not show gives the image's too: "...: HASHLOG HAS <hex>, IMAGE HAS <hex>".
std::string total_lines(const std::vector<TotalCheck>& checks, bool read_whole);
// The same, as the verdict says them: "TOTAL MD5 MATCHES", "TOTAL SHA-1
// MISMATCH", "TOTAL SHA-256 NOT CHECKED", or "TOTALS NOT CHECKED".
std::vector<TotalVerdict> total_verdicts(const std::vector<TotalCheck>& checks, bool read_whole);
// Lines of one kind past the first kShown are counted, not written, and
// one line at the end says how many there were: a hostile log must give
// neither a report of millions of lines nor a run that holds them.
class RepeatLimit {
public:
    static constexpr std::uint64_t kShown = 100;
    static_assert(kShown == SegmentListDifference::kNamesKept);

    // `more`: what the lines say, "listed files missing".
    explicit RepeatLimit(std::string more) : more_(std::move(more)) {}
    // Whether the next line of the kind is written; it is counted anyway.
    bool take() { return ++count_ <= kShown; }
    // Counts `count` lines that were never written.
    void add_unwritten(std::uint64_t count) { count_ += count; }
    // "\n... and 2,999,901 more listed files missing\n"; "" when every
    // line was written.
    std::string more_line() const;
    const std::string& more() const { return more_; }

private:
    std::string more_;
    std::uint64_t count_ = 0;
};

// A log's segment list against the files matched: "\nSEGMENT MISSING: <name
// in the log>\n" for each listed file not matched, "\nSEGMENT NOT IN LOG:
// <name>\n" for each match the list lacks; past the first hundred of
// either, a line that counts the rest.
std::string segment_list_difference_lines(const SegmentListDifference& difference);
// "\nLENGTH MISMATCH: log has 5,244,416 bytes, segments hold 3,000,000\n"
std::string length_mismatch_line(const ExpectedLength& length, std::uint64_t stream_bytes);
