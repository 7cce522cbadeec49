#include "jobs/report.h"

#include <algorithm>
#include <cstdio>

#include "digest/text.h"
#include "jobs/escaped_name.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t kNameColumn = 30;  // merge-mode names are padded to this width

// "1000 bytes at open, 500 at the end, 500 read"
std::string sizes_text(const SizeChange& change) {
    return std::to_string(change.at_open) + " bytes at open, " + std::to_string(change.at_end) + " at the end, " +
           std::to_string(change.read) + " read";
}

void say_size_change(RunOutput& out, const std::string& path, const SizeChange& change) {
    write_status(out, segment_note(path, "CHANGED WHILE READ: " + sizes_text(change)));
}

// A SHA-2 line: "\n SHA2_256" + gap + digits; the long digests go over two
// lines, the second indented by 12.
std::string sha2_line(const char* label, const std::string& gap, const std::string& digits, bool split) {
    std::string line = std::string("\n ") + label + gap;
    if (!split) return line + digits;
    std::size_t half = digits.size() / 2;
    return line + digits.substr(0, half) + "\n" + std::string(PadSpaces, 12) + digits.substr(half);
}

}  // namespace

DigestLabels file_labels() { return {" MD5        ", "\n", " SHA        ", "   "}; }

DigestLabels fill_labels() { return {" MD5:       ", "", "\n SHA:       ", "   "}; }

DigestLabels final_labels() {
    return {merge_column("FINAL MD5"), "\n", merge_column("FINAL SHA"), "        "};
}

std::string merge_column(std::string_view name) {
    std::size_t pad = name.size() <= kNameColumn ? kNameColumn - name.size() : sizeof PadSpaces - 1;
    return std::string(name) + std::string(PadSpaces, pad) + " |  ";
}

std::string digest_block(const DigestTexts& digests, const DigestLabels& labels) {
    std::string block;
    using enum HashAlgorithm;
    if (!digests[kCrc32].empty()) block += "\n CRC:       " + digests[kCrc32] + "\n";
    block += labels.md5 + digests[kMd5] + labels.after_md5;
    block += labels.sha1 + digests[kSha1];
    if (!digests[kSha256].empty()) block += sha2_line("SHA2_256", labels.sha2_gap, digests[kSha256], false);
    if (!digests[kSha384].empty()) block += sha2_line("SHA2_384", labels.sha2_gap, digests[kSha384], true);
    if (!digests[kSha512].empty()) block += sha2_line("SHA2_512", labels.sha2_gap, digests[kSha512], true);
    return block + "\n";
}

void write_report(RunOutput& out, const std::string& text) {
    // Whatever the status stream still holds goes out first: where both
    // streams end in one console or file, a segment's mark must come before
    // the report's lines about it, whatever buffering the C library gives
    // standard error (the Windows runtime holds it when it is a file).
    std::fflush(out.status);
    if (!platform::write_at_once(out.report, text)) out.report_failed = true;
}

std::string segment_note(const std::string& path, const std::string& what) {
    std::string shown = escaped_name(path);
    return "\n" + shown + ": " + what + "\n";
}

void write_status(RunOutput& out, const std::string& text) { platform::write_text(out.status, text); }

std::string reason_suffix(const std::string& why) { return why.empty() ? "" : " (" + why + ")"; }

void report_no_match(RunOutput& out, const std::string& pattern) {
    write_status(out, "\nNo file matches " + escaped_name(pattern) + "\n");
}

void report_unopened_file(RunOutput& out, const std::string& path, const std::string& why) {
    std::string shown = escaped_name(path);
    write_status(out, "\nCan't open " + shown + reason_suffix(why) + "\n");
    write_report(out, "\n File: " + shown + "\n Can't open this file: not hashed" + reason_suffix(why) + "\n");
}

std::string read_error_note(const std::string& path, std::uint64_t offset, const std::string& why, RunOutput& out) {
    std::string at = " at byte " + std::to_string(offset) + reason_suffix(why);
    write_status(out, "\nRead error in " + escaped_name(path) + at + "\n");
    return " Read error" + at + ": the digests cover only the bytes before it\n";
}

std::string size_change_note(const std::string& path, const SizeChange& change, RunOutput& out) {
    say_size_change(out, path, change);
    return " CHANGED WHILE READ: " + sizes_text(change) + "; the digests cover the bytes read\n";
}

void report_unopened_segment(RunOutput& out, const std::string& path, const std::string& why) {
    write_status(out, "\nCan't open " + escaped_name(path) + reason_suffix(why) + "\n");
    write_report(out, segment_note(path, "CAN'T OPEN" + reason_suffix(why)));
}

void report_segment_read_error(RunOutput& out, const std::string& path, std::uint64_t offset,
                               const std::string& why) {
    std::string at = " at byte " + std::to_string(offset) + reason_suffix(why);
    write_status(out, "\nRead error in " + escaped_name(path) + at + "\n");
    write_report(out, segment_note(path, "READ ERROR" + at));
}

void report_segment_size_change(RunOutput& out, const std::string& path, const SizeChange& change) {
    say_size_change(out, path, change);
    write_report(out, segment_note(path, "CHANGED WHILE READ: " + sizes_text(change)));
}

// ---- the hash log ------------------------------------------------------------

namespace {

std::string counted(std::uint64_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

const char* problem_text(WindowProblem problem) {
    switch (problem) {
    case WindowProblem::kOutOfOrder: return "OUT OF ORDER IN HASHLOG";
    case WindowProblem::kEmpty: return "EMPTY IN HASHLOG";
    case WindowProblem::kConflicting: return "TWO DIGESTS IN HASHLOG";
    case WindowProblem::kBoundsUnclear: return "NOT ON A SEGMENT BOUND";
    case WindowProblem::kSegmentChanged: return "SEGMENT NOT READ AT ITS LISTED SIZE";
    }
    return "";
}

}  // namespace

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

DigestChoice with_algorithms(DigestChoice choice, unsigned algorithms) {
    for (const AlgorithmRow& row : kAlgorithmTable) {
        if (((algorithms >> algorithm_index(row.algorithm)) & 1u) == 0) continue;
        choice.sha2_select |= row.sha2_bit;
        if (row.algorithm == HashAlgorithm::kCrc32) choice.crc = true;
    }
    return choice;
}

std::string hash_log_line(const LogSummary& summary) {
    const LogKindRow& kind = log_kind(summary.kind);
    if (kind.check == LogCheck::kByFileName) return hash_log_line(summary, counted(summary.files, "file"));
    if (summary.windows == 0 && summary.totals) return hash_log_line(summary, "totals only");
    return hash_log_line(summary, counted(summary.windows, kind.window));
}

std::string hash_log_line(const LogSummary& summary, const std::string& holding) {
    std::string line = std::string("\nHash log: ") + log_kind(summary.kind).name + ", " + holding;
    const char* separator = ", ";
    for (const AlgorithmRow& row : kAlgorithmTable) {
        if (!summary.gives(row.algorithm)) continue;
        line += separator;
        line += row.log_name;
        separator = " ";
    }
    return line + "\n";
}

std::string undecodable_lines_warning(const LogSummary& summary, const std::string& path) {
    if (summary.undecodable_lines == 0) return "";
    std::string encoding = summary.encoding == TextEncoding::kUtf16Be ? "UTF-16 BE" : "UTF-16 LE";
    std::string first = "line " + count_text(static_cast<std::int64_t>(summary.first_undecodable_line));
    if (summary.undecodable_lines == 1) {
        return "WARNING: " + first + " of " + escaped_name(path) + " cannot be decoded (" + encoding +
               "); it vouches for nothing";
    }
    return "WARNING: " + count_text(static_cast<std::int64_t>(summary.undecodable_lines)) + " lines of " +
           escaped_name(path) + " cannot be decoded (" + encoding + "), the first " + first +
           "; they vouch for nothing";
}

// Why the log that -v named checks nothing: it was refused, or it could
// not be opened (there is none); "" when -v named none.
std::string not_verified_line(const RunSettings& settings, const HashLog* refused) {
    std::string name = escaped_name(settings.verify_path);
    if (refused && refused->load() == HashLog::Load::kNotALog) {
        return "NOT VERIFIED: " + name + " " + refusal_reason(*refused) + "\n";
    }
    if (refused) return "NOT VERIFIED: verify file " + name + " " + refusal_reason(*refused) + "\n";
    if (settings.verify_on) {
        return "NOT VERIFIED: can't open verify file " + name + reason_suffix(settings.verify_failure) + "\n";
    }
    return "";
}

std::string refusal_reason(const HashLog& log) {
    if (log.load() == HashLog::Load::kCharacterDevice) return "is a character device";
    if (log.load() == HashLog::Load::kNotALog) return "is not a hash log this program reads";
    return "is larger than " + count_text(static_cast<std::int64_t>(log.size_bound())) + " bytes";
}

std::string segment_mark_line(const std::string& path, const char* md5, SegmentMatch match) {
    if (match == SegmentMatch::kMismatch) return segment_note(path, std::string(md5) + " MISMATCH");
    if (match == SegmentMatch::kNotInLog) return segment_note(path, std::string(md5) + " NOT IN HASHLOG");
    return "";
}

std::string window_line(const std::string& path, const WindowFinding& finding) {
    std::string range = std::to_string(finding.begin) + " - " + std::to_string(finding.end);
    std::string head = "\n" + escaped_name(path) + ": window " + range + ": ";
    switch (finding.kind) {
    case WindowFinding::Kind::kMismatch: return head + finding.digest + " MISMATCH\n";
    case WindowFinding::Kind::kNotChecked: return head + "NOT CHECKED (" + problem_text(finding.problem) + ")\n";
    case WindowFinding::Kind::kPastEnd:
        return head + "MISMATCH, PAST THE END (" + std::to_string(finding.stream_end) + " BYTES READ)\n";
    case WindowFinding::Kind::kBeyondEnd:
        return "\nPAST THE END: " + counted(finding.count, "window") + " of the hash log, bytes " + range +
               (finding.count == 1 ? ", lies" : ", lie") + " past the " + std::to_string(finding.stream_end) +
               " bytes read\n";
    }
    return "";
}

std::string window_line_kind(const WindowFinding& finding) {
    switch (finding.kind) {
    case WindowFinding::Kind::kMismatch: return "mismatching windows";
    case WindowFinding::Kind::kNotChecked: return std::string("windows NOT CHECKED (") + problem_text(finding.problem) + ")";
    case WindowFinding::Kind::kPastEnd:
    case WindowFinding::Kind::kBeyondEnd: break;
    }
    return "";
}

std::vector<TotalCheck> check_totals(const Totals& totals, const FinalDigests& digests) {
    std::vector<TotalCheck> checks;
    for (const AlgorithmRow& row : kAlgorithmTable) {
        const Total& total = totals[algorithm_index(row.algorithm)];
        if (total.hash.empty()) continue;
        TotalCheck check{row.algorithm, TotalCheck::Outcome::kMatches, upper(total.hash), "", std::string(row.option)};
        const std::string& ours = digests.computed[row.algorithm];
        if (total.conflicting) {
            check.outcome = TotalCheck::Outcome::kTwoValues;
        } else if (ours.empty()) {
            check.outcome = TotalCheck::Outcome::kNotComputed;
        } else if (check.log_hash != ours) {
            check.outcome = TotalCheck::Outcome::kMismatch;
            if (digests.shown[row.algorithm].empty()) check.ours = ours;
        }
        checks.push_back(check);
    }
    return checks;
}

std::string total_lines(const std::vector<TotalCheck>& checks, bool read_whole) {
    if (checks.empty()) return "";
    if (!read_whole) return "\nTOTALS NOT CHECKED: not every byte of the image was read\n";
    std::string lines;
    for (const TotalCheck& check : checks) {
        std::string head = "\nTOTAL " + std::string(algorithm_name(check.algorithm));
        switch (check.outcome) {
        case TotalCheck::Outcome::kMatches: lines += head + " MATCHES HASHLOG\n"; break;
        case TotalCheck::Outcome::kMismatch:
            lines += head + " MISMATCH: HASHLOG HAS " + check.log_hash;
            lines += (check.ours.empty() ? "" : ", IMAGE HAS " + check.ours) + "\n";
            break;
        case TotalCheck::Outcome::kNotComputed: lines += head + " NOT CHECKED: run with " + check.option + "\n"; break;
        case TotalCheck::Outcome::kTwoValues: lines += head + " NOT CHECKED: HASHLOG GIVES TWO VALUES\n"; break;
        }
    }
    return lines;
}

std::vector<TotalVerdict> total_verdicts(const std::vector<TotalCheck>& checks, bool read_whole) {
    using Outcome = TotalVerdict::Outcome;
    if (checks.empty()) return {};
    if (!read_whole) return {{"TOTALS NOT CHECKED", Outcome::kNotChecked}};
    std::vector<TotalVerdict> verdicts;
    for (const TotalCheck& check : checks) {
        std::string head = "TOTAL " + std::string(algorithm_name(check.algorithm));
        switch (check.outcome) {
        case TotalCheck::Outcome::kMatches: verdicts.push_back({head + " MATCHES", Outcome::kMatches}); break;
        case TotalCheck::Outcome::kMismatch: verdicts.push_back({head + " MISMATCH", Outcome::kMismatch}); break;
        case TotalCheck::Outcome::kNotComputed:
        case TotalCheck::Outcome::kTwoValues: verdicts.push_back({head + " NOT CHECKED", Outcome::kNotChecked}); break;
        }
    }
    return verdicts;
}

std::string RepeatLimit::more_line() const {
    if (count_ <= kShown) return "";
    return "\n... and " + count_text(static_cast<std::int64_t>(count_ - kShown)) + " more " + more_ + "\n";
}

std::string segment_list_difference_lines(const SegmentListDifference& difference) {
    std::string lines;
    RepeatLimit missing("listed files missing");
    for (const std::string& name : difference.missing) {
        if (missing.take()) lines += "\nSEGMENT MISSING: " + escaped_name(name) + "\n";
    }
    missing.add_unwritten(difference.missing_count - std::min<std::uint64_t>(difference.missing_count,
                                                                                difference.missing.size()));
    lines += missing.more_line();
    RepeatLimit not_listed("segments not in log");
    for (const std::string& name : difference.not_listed) {
        if (not_listed.take()) lines += "\nSEGMENT NOT IN LOG: " + escaped_name(name) + "\n";
    }
    return lines + not_listed.more_line();
}

std::string length_mismatch_line(const ExpectedLength& length, std::uint64_t stream_bytes) {
    return "\nLENGTH MISMATCH: log has " + count_text(static_cast<std::int64_t>(length.bytes)) +
           " bytes, segments hold " + count_text(static_cast<std::int64_t>(stream_bytes)) + "\n";
}
