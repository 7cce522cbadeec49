#include <algorithm>
#include <optional>
#include <vector>

#include "digest/text.h"
#include "jobs/exit_status.h"
#include "jobs/feeder.h"
#include "jobs/jobs.h"
#include "jobs/live_line.h"
#include "jobs/report.h"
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
    std::string unopened_path;  // the segment the run stopped at, if any
    bool partial_read = false;
    bool batch_failed = false;
    std::string unread_log;     // a hash log asked for with -v that could not be opened
    std::string refused_log;    // one that was too large to read
};

// The extensions of the matching names; `bytes` gets the sum of their sizes.
std::vector<std::string> list_segment_extensions(const std::string& pattern, std::uint64_t& bytes) {
    std::vector<std::string> extensions;
    platform::list_matches(pattern, [&](const platform::DirEntry& entry) {
        extensions.push_back(platform::split_path(entry.name).extension);
        bytes += entry.size;
        return true;
    });
    // Plain byte order: no numeric reading, no case folding (.10 before .9).
    std::sort(extensions.begin(), extensions.end());
    return extensions;
}

std::string segment_prefix(const std::string& pattern) {
    platform::PathParts parts = platform::split_path(pattern);
    return parts.drive + parts.directory + parts.base;
}

// The segment's own name and size, as its directory entry gives them.
platform::DirEntry segment_entry(const std::string& path) {
    if (std::optional<platform::DirEntry> entry = platform::find_entry(path)) return *entry;
    std::size_t slash = path.find_last_of("/\\");
    return platform::DirEntry{path.substr(slash == std::string::npos ? 0 : slash + 1), 0, false};
}

void write_table_header(RunOutput& out, std::size_t segments) {
    std::fprintf(out.status, "\n   There are %d files to process\n", static_cast<int>(segments));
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
// two blanks for the closing backspaces to land on.
void write_segment_mark(RunOutput& out, const SegmentResult& segment, int remaining,
                        const RunSettings& settings) {
    const char* tail = remaining > 0 ? "" : "  ";
    if (segment.match == SegmentMatch::kMismatch) {
        std::fprintf(out.status, "  MISMATCH%s", tail);
        write_report(out, "\n" + segment.path + ": " + segment.digest.data() + " MISMATCH\n");
    } else if (segment.match == SegmentMatch::kNotInLog) {
        std::fprintf(out.status, "  NOT IN HASHLOG%s", tail);
        write_report(out, "\n" + segment.path + ": " + segment.digest.data() + " NOT IN HASHLOG\n");
    } else if (remaining > 0) {
        std::fprintf(out.status, "  % 2d file%s remain%s", remaining, remaining > 1 ? "s" : "",
                     remaining == 1 ? "s" : "");
    }
    if (segment.batch_failed) {
        std::fprintf(out.status, "\nCan't write recovery batch %s\n", settings.recovery_name.c_str());
    }
}

std::string final_notes(const MergeProgress& progress) {
    std::string notes;
    // -v was given but its log could not be read: nothing was verified, and
    // the report must not read like a run in which every segment matched.
    if (!progress.unread_log.empty()) notes += "\nNOT VERIFIED: can't open verify file " + progress.unread_log + "\n";
    if (!progress.refused_log.empty()) {
        notes += "\nNOT VERIFIED: verify file " + progress.refused_log + " is larger than " +
                 count_text(static_cast<std::int64_t>(HashLog::kMaxBytes)) + " bytes\n";
    }
    if (!progress.unopened_path.empty()) {
        notes += "\nINCOMPLETE: the final digests cover only the segments before " + progress.unopened_path + "\n";
    }
    if (progress.partial_read) {
        notes += "\nPARTIAL: a segment was not read whole; the final digests cover only the bytes read\n";
    }
    return notes;
}

// Hashes one opened segment and writes its line; false when a read failed.
bool hash_segment(Input& input, const platform::DirEntry& entry, StreamFeeder& feeder, SegmentResult& segment,
                  RunOutput& out) {
    bool whole = feeder.hash_input(input);
    input.file.close();
    // The whole-stream engines may still be at work on this segment.
    segment.digest = feeder.finish_segment();
    if (!whole) report_segment_read_error(out, input.path, input.offset);
    write_report(out, merge_column(entry.name) + segment.digest.data() + "\n");
    return whole;
}

}  // namespace

int merge_segments(const RunSettings& settings, RunOutput& out, const HashLog* log) {
    MergeProgress progress;
    if (log && log->load() == HashLog::Load::kTooLarge) {
        progress.refused_log = settings.verify_path;
        log = nullptr;
    } else if (!log && !settings.verify_path.empty()) {
        progress.unread_log = settings.verify_path;
    }
    LiveLine live(out);
    StreamFeeder feeder(digest_choice(settings, true), &live);
    const std::string& pattern = settings.pattern_path;
    std::uint64_t image_bytes = 0;
    std::vector<std::string> extensions = list_segment_extensions(pattern, image_bytes);
    if (extensions.empty()) {
        report_no_match(out, pattern);
        return kExitIncomplete;
    }
    write_table_header(out, extensions.size());
    live.follow_image(image_bytes);

    RecoveryRequest recovery{settings.recovery_on != 0, settings.recovery_name};
    std::string prefix = segment_prefix(pattern);
    int remaining = static_cast<int>(extensions.size());
    for (std::size_t index = 0; index < extensions.size(); ++index) {
        SegmentResult segment;
        segment.path = prefix + extensions[index];
        platform::DirEntry entry = segment_entry(segment.path);
        std::fprintf(out.status, "\n File: %15s  %14s", entry.name.c_str(),
                     count_text(static_cast<std::int64_t>(entry.size)).c_str());
        Input input = open_input(segment.path);
        if (!input.is_open()) {
            report_unopened_segment(out, segment.path);
            progress.unopened_path = segment.path;
            break;
        }
        std::int64_t start = platform::calendar_seconds();
        write_segment_start(out, start);
        if (!hash_segment(input, entry, feeder, segment, out)) progress.partial_read = true;
        if (log) {
            MatchOutcome outcome = match_segment_hash(*log, static_cast<std::int64_t>(index + 1),
                                                      segment.digest.data(), recovery);
            segment.match = outcome.match;
            segment.batch_failed = outcome.batch_failed;
            progress.batch_failed = progress.batch_failed || outcome.batch_failed;
        }
        write_elapsed(out, platform::calendar_seconds() - start);
        write_segment_mark(out, segment, --remaining, settings);
    }
    std::fputs("\b\b                 ", out.status);
    std::fputs("\n\n", out.status);
    DigestTexts digests = feeder.finish();
    write_report(out, final_notes(progress) + digest_block(digests, final_labels()));
    bool incomplete = !progress.unopened_path.empty() || progress.partial_read || progress.batch_failed ||
                      !progress.unread_log.empty() || !progress.refused_log.empty();
    return incomplete ? kExitIncomplete : kExitSuccess;
}
