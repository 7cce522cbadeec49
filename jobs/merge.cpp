#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "digest/text.h"
#include "jobs/escaped_name.h"
#include "jobs/exit_status.h"
#include "stream/feeder.h"
#include "jobs/jobs.h"
#include "jobs/live_line.h"
#include "jobs/name_check.h"
#include "jobs/own_files.h"
#include "jobs/report.h"
#include "jobs/window_check.h"
#include "jobs/segment_numbering.h"
#include "jobs/verdict.h"
#include "platform/platform.h"
#include "verify/hashlog.h"

namespace {

// What became of one segment, for its marks on both streams.
struct SegmentResult {
    std::string path;
    Md5Text digest {};
    SegmentMatch match = SegmentMatch::kMatch;  // kMatch also when not verifying
    bool batch_failed = false;
};

// How the run as a whole went, for the final block and the exit status.
struct MergeProgress {
    std::string order_warnings;  // said on both streams: the stream order is open to doubt
    bool shared_extension = false;
    bool numbering_doubt = false;  // a segment too many or too few, by the numbers
    VerificationCounts verified;
    std::string unopened_path;  // the segment the run stopped at, if any
    bool partial_read = false;
    bool changed_while_read = false;
    bool batch_failed = false;
    std::string unread_log;     // a hash log asked for with -v that could not be opened
    std::string unread_reason;  // the system's reason for that
    std::string refused_log;    // one that was refused: too large, or a character device
    HashLog::Load refusal = HashLog::Load::kWhole;
    std::uint64_t log_bound = 0;  // the size a log too large was refused past
};

// One matching file, hashed under the name the listing gave it.
struct SegmentFile {
    std::string name;       // as the directory stores it
    std::string path;       // the pattern's drive and directory, then the name
    std::string extension;  // what orders the segments
};

// The matches of the pattern but the run's own files, in the order of their
// extensions: plain byte order, no numeric reading, no case folding (.10
// before .9). Matches that share one extension follow each other by name.
// `bytes` gets the sum of their sizes.
std::vector<SegmentFile> list_segments(const std::string& pattern, const OwnFiles& own_files, RunOutput& out,
                                       std::uint64_t& bytes) {
    platform::PathParts parts = platform::split_path(pattern);
    std::string directory = parts.drive + parts.directory;
    std::vector<SegmentFile> segments;
    platform::list_matches(pattern, [&](const platform::DirEntry& entry) {
        std::string path = directory + entry.name;
        if (!own_files.leave_out(path, out)) {
            segments.push_back(SegmentFile{entry.name, path, platform::split_path(entry.name).extension});
            bytes += entry.size;
        }
        return true;
    });
    std::sort(segments.begin(), segments.end(), [](const SegmentFile& a, const SegmentFile& b) {
        return a.extension != b.extension ? a.extension < b.extension : a.name < b.name;
    });
    return segments;
}

// Where the sorted order may not be the order of capture: two segments of
// one extension (each pair named), and extensions of different widths whose
// text order differs from their order by width (the first such pair: .1000
// before .998).
std::string order_warnings(const std::vector<SegmentFile>& segments, bool& shared_extension) {
    std::string warnings;
    bool widths_said = false;
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const SegmentFile& before = segments[i - 1];
        const SegmentFile& after = segments[i];
        if (before.extension == after.extension) {
            shared_extension = true;
            warnings += "\nWARNING: " + escaped_name(before.path) + " and " + escaped_name(after.path) +
                        " have the same extension: taken in name order\n";
        } else if (!widths_said && before.extension.size() > after.extension.size()) {
            widths_said = true;
            warnings += "\nWARNING: " + escaped_name(before.path) + " before " + escaped_name(after.path) +
                        ": extensions of different widths taken in text order\n";
        }
    }
    return warnings;
}

// Segments not numbered like the others, numbers skipped, and a hash log
// with lines for more segments than there are, as lines for both streams.
std::string numbering_text(const std::vector<SegmentFile>& segments, HashLog* log, bool& doubt) {
    std::vector<ListedSegment> listed;
    for (const SegmentFile& segment : segments) listed.push_back({segment.name, segment.extension});
    std::vector<std::string> warnings = numbering_warnings(listed);
    if (log) {
        std::string too_long = log_length_warning(hash_log_lines(*log), static_cast<std::int64_t>(segments.size()));
        if (!too_long.empty()) warnings.push_back(too_long);
    }
    std::string text;
    for (const std::string& warning : warnings) text += "\n" + warning + "\n";
    doubt = !warnings.empty();
    return text;
}

// The segment's own name and size, as its directory entry gives them now.
platform::DirEntry segment_entry(const SegmentFile& segment) {
    if (std::optional<platform::DirEntry> entry = platform::find_entry(segment.path)) return *entry;
    return platform::DirEntry{segment.name, 0, false};
}

void write_table_header(RunOutput& out, std::size_t segments, const std::string& warnings) {
    std::fprintf(out.status, "\n   There are %d files to process\n", static_cast<int>(segments));
    write_status(out, warnings);
    std::fputs("\n            File Name:       Size:        Process time\n", out.status);
}

// The segment's start time, which the cursor then backs over so that the
// elapsed time is later written over it.
void write_segment_start(RunOutput& out, std::int64_t start) {
    std::fprintf(out.status, "    %.24s", platform::local_time_text(start).c_str());
    std::fputs("\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b", out.status);
}

void write_elapsed(RunOutput& out, std::int64_t seconds) {
    int within_hour = static_cast<int>(seconds % 3600);
    std::fprintf(out.status, "   %d mins. %02d secs.  ", within_hour / 60, within_hour % 60);
}

// The mark after a segment's elapsed time. The last segment's mark ends in
// two blanks for the closing backspaces to land on. The report's mark line
// goes with it unless the hash log's windows decide the marks, which then
// come to the report as they settle.
void write_segment_mark(RunOutput& out, const SegmentResult& segment, int remaining,
                        const RunSettings& settings, bool report_it) {
    const char* tail = remaining > 0 ? "" : "  ";
    if (report_it) write_report(out, segment_mark_line(segment.path, segment.digest.data(), segment.match));
    if (segment.match == SegmentMatch::kMismatch) {
        std::fprintf(out.status, "  MISMATCH%s", tail);
    } else if (segment.match == SegmentMatch::kNotInLog) {
        std::fprintf(out.status, "  NOT IN HASHLOG%s", tail);
    } else if (remaining > 0) {
        std::fprintf(out.status, "  % 2d file%s remain%s", remaining, remaining > 1 ? "s" : "",
                     remaining == 1 ? "s" : "");
    }
    if (segment.batch_failed) {
        write_status(out, "\nCan't write recovery batch " + escaped_name(settings.recovery_name) + "\n");
    }
}

// -v was given but its log could not be read: nothing was verified, and
// neither stream may read like a run in which every segment matched.
std::string not_verified_line(const MergeProgress& progress) {
    if (!progress.unread_log.empty()) {
        return "NOT VERIFIED: can't open verify file " + escaped_name(progress.unread_log) +
               reason_suffix(progress.unread_reason) + "\n";
    }
    if (!progress.refused_log.empty()) {
        return "NOT VERIFIED: verify file " + escaped_name(progress.refused_log) +
               (progress.refusal == HashLog::Load::kCharacterDevice
                    ? std::string(" is a character device\n")
                    : " is larger than " + count_text(static_cast<std::int64_t>(progress.log_bound)) + " bytes\n");
    }
    return "";
}

std::string final_notes(const MergeProgress& progress) {
    std::string notes = progress.order_warnings;
    std::string not_verified = not_verified_line(progress);
    if (!not_verified.empty()) notes += "\n" + not_verified;
    if (!progress.unopened_path.empty()) {
        notes += "\nINCOMPLETE: the final digests cover only the segments before " +
                 escaped_name(progress.unopened_path) + "\n";
    }
    if (progress.partial_read) {
        notes += "\nPARTIAL: a segment was not read whole; the final digests cover only the bytes read\n";
    }
    if (progress.changed_while_read) {
        notes += "\nPARTIAL: a segment changed while read; the final digests cover the bytes as read\n";
    }
    return notes;
}

// The last line of the status stream of a run with -v: what the log check
// found, or that there was none. Nothing without -v.
void write_verdict(RunOutput& out, const MergeProgress& progress, bool checked) {
    std::string line = checked ? verification_verdict(progress.verified) : not_verified_line(progress);
    write_status(out, line);
}

// Hashes one opened segment and writes its line; a read that failed or a
// size that moved is marked in `progress`. False when the run was
// interrupted in the middle of it: it then gets no line.
bool hash_segment(Input& input, const platform::DirEntry& entry, StreamFeeder& feeder, SegmentResult& segment,
                  MergeProgress& progress, RunOutput& out, WindowCuts* cuts) {
    bool whole = feeder.hash_input(input, cuts);
    std::optional<SizeChange> change = whole ? size_change(input) : std::nullopt;
    input.file.close();
    if (!whole && out.interrupted()) return false;
    // The whole-stream engines may still be at work on this segment.
    segment.digest = feeder.finish_segment();
    if (!whole) report_segment_read_error(out, input.path, input.offset, input.failure);
    if (change) report_segment_size_change(out, input.path, *change);
    write_report(out, merge_column(escaped_name(entry.name)) + segment.digest.data() + "\n");
    progress.partial_read = progress.partial_read || !whole;
    progress.changed_while_read = progress.changed_while_read || change;
    return true;
}

// The numbered pipe log is matched line by line, a checksum list by the
// segments' file names, every other kind by the byte ranges it gives.
bool read_by_line(const HashLog& log) { return log.summary().kind == LogKind::kNumberedPipe; }
bool read_by_name(const HashLog& log) { return log.summary().kind == LogKind::kChecksumList; }

}  // namespace

int merge_segments(const RunSettings& settings, RunOutput& out, HashLog* log) {
    MergeProgress progress;
    if (log && (log->load() == HashLog::Load::kTooLarge || log->load() == HashLog::Load::kCharacterDevice)) {
        progress.refused_log = settings.verify_path;
        progress.refusal = log->load();
        progress.log_bound = log->size_bound();
        log = nullptr;
    } else if (!log && !settings.verify_path.empty()) {
        progress.unread_log = settings.verify_path;
        progress.unread_reason = settings.verify_failure;
    }
    const std::string& pattern = settings.pattern_path;
    std::uint64_t image_bytes = 0;
    std::vector<SegmentFile> files = list_segments(pattern, OwnFiles(settings, out), out, image_bytes);
    if (files.empty()) {
        report_no_match(out, pattern);
        return kExitIncomplete;
    }
    std::vector<std::string> paths;
    std::vector<std::string> names;
    for (const SegmentFile& file : files) {
        paths.push_back(file.path);
        names.push_back(file.name);
    }

    RecoveryRequest recovery{settings.recovery_on != 0, settings.recovery_name};
    LiveLine live(out);
    std::unique_ptr<WindowCheck> windows;
    std::string list_lines;  // the log's segment list against the matches, on both streams
    std::unique_ptr<NameCheck> by_name;
    if (log && read_by_name(*log)) {
        by_name = std::make_unique<NameCheck>(*log, names);
        list_lines = by_name->segment_list_lines();
        write_report(out, hash_log_line(log->summary()) + list_lines);
    } else if (log && !read_by_line(*log)) {
        windows = std::make_unique<WindowCheck>(*log, recovery, paths, out, &live);
        list_lines = windows->segment_list_lines(names);
        write_report(out, hash_log_line(log->summary()) + list_lines);
    }
    DigestChoice choice = digest_choice(settings, true);
    choice.windows = (windows && windows->has_windows()) || (by_name && by_name->needs_windows());
    StreamFeeder feeder(choice, &live, out.interrupt_query);
    progress.order_warnings = order_warnings(files, progress.shared_extension);
    // Only the numbered pipe log counts its lines as segments.
    progress.order_warnings +=
        numbering_text(files, log && read_by_line(*log) ? log : nullptr, progress.numbering_doubt);
    progress.verified.segments = static_cast<std::int64_t>(files.size());
    write_table_header(out, files.size(), list_lines + progress.order_warnings);
    live.follow_image(image_bytes);

    int remaining = static_cast<int>(files.size());
    for (std::size_t index = 0; index < files.size() && !out.interrupted(); ++index) {
        SegmentResult segment;
        segment.path = files[index].path;
        platform::DirEntry entry = segment_entry(files[index]);
        std::string name = escaped_name(entry.name);
        std::string size = count_text(static_cast<std::int64_t>(entry.size));
        write_status(out, "\n File: " + std::string(15 - std::min<std::size_t>(15, name.size()), ' ') + name + "  " +
                              std::string(14 - std::min<std::size_t>(14, size.size()), ' ') + size);
        Input input = open_input(segment.path);
        if (!input.is_open()) {
            report_unopened_segment(out, segment.path, input.failure);
            progress.unopened_path = segment.path;
            progress.verified.not_read = static_cast<std::int64_t>(files.size() - index);
            break;
        }
        std::int64_t start = platform::calendar_seconds();
        write_segment_start(out, start);
        if (windows) windows->start_segment(feeder.stream_bytes(), entry.size);
        if (by_name) by_name->start_segment(index, feeder.stream_bytes());
        WindowCuts* cuts = windows ? static_cast<WindowCuts*>(windows.get()) : by_name.get();
        if (!hash_segment(input, entry, feeder, segment, progress, out, cuts)) break;
        if (by_name) {
            segment.match = by_name->end_segment(feeder, segment.digest);
        } else if (windows) {
            segment.match = windows->end_segment(feeder, segment.digest, index + 1 == files.size());
            segment.batch_failed = windows->take_batch_failure();
        } else if (log) {
            MatchOutcome outcome = match_segment_hash(*log, static_cast<std::int64_t>(index + 1),
                                                      segment.digest.data(), recovery);
            segment.match = outcome.match;
            segment.batch_failed = outcome.batch_failed;
        }
        progress.batch_failed = progress.batch_failed || segment.batch_failed;
        if (log && !windows) count_match(segment.match, progress.verified);
        write_elapsed(out, platform::calendar_seconds() - start);
        write_segment_mark(out, segment, --remaining, settings, !windows);
    }
    if (windows && !progress.unopened_path.empty()) {
        windows->end_stream(feeder.stream_bytes());
        progress.batch_failed = windows->take_batch_failure() || progress.batch_failed;
    }
    if (out.interrupted()) {  // no final block: the digests would be of a part
        std::fputs("\n\n", out.status);
        return kExitIncomplete;
    }
    std::fputs("\b\b                 ", out.status);
    std::fputs("\n\n", out.status);
    std::uint64_t stream_bytes = feeder.stream_bytes();
    DigestTexts digests = feeder.finish();
    bool read_whole = progress.unopened_path.empty() && !progress.partial_read;
    std::string report = final_notes(progress) + digest_block(digests, final_labels());
    if (windows) {
        report += windows->total_lines(digests, stream_bytes, read_whole);
        windows->add_verdicts(progress.verified, digests, read_whole);
    }
    write_report(out, report);
    write_verdict(out, progress, log != nullptr);
    bool incomplete = (windows && windows->image_differs()) || (by_name && by_name->image_differs()) ||
                      progress.shared_extension ||
                      progress.numbering_doubt || !progress.unopened_path.empty() || progress.partial_read ||
                      progress.changed_while_read || progress.batch_failed || !progress.unread_log.empty() ||
                      !progress.refused_log.empty();
    return incomplete ? kExitIncomplete : kExitSuccess;
}
