#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <optional>
#include <vector>

#include "cli/run_state.h"
#include "jobs/count_text.h"
#include "jobs/digest_run.h"
#include "jobs/feeder.h"
#include "jobs/jobs.h"
#include "platform/platform.h"
#include "verify/hashlog.h"

namespace {

constexpr int kNameColumn = 30;  // segment names are padded to this width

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
    std::string unread_log;     // a hash log asked for with -v that could not be opened
};

std::vector<std::string> list_segment_extensions(const std::string& pattern) {
    std::vector<std::string> extensions;
    platform::list_matches(pattern, [&](const platform::DirEntry& entry) {
        extensions.push_back(platform::split_path(entry.name).extension);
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

void write_segment_line(const std::string& name, const Md5Text& digest) {
    int pad = static_cast<int>(name.size()) <= kNameColumn
                  ? kNameColumn - static_cast<int>(name.size())
                  : static_cast<int>(sizeof PadSpaces - 1);
    std::fprintf(ReportStream, "%s", name.c_str());
    std::fprintf(ReportStream, "%.*s |  %s\n", pad, PadSpaces, digest.data());
    std::fflush(ReportStream);
}

void write_elapsed(std::int64_t seconds) {
    int within_hour = static_cast<int>(seconds % 3600);
    std::fprintf(StatusStream, "   %d mins. %02d secs.  ", within_hour / 60, within_hour % 60);
}

// The mark after a segment's elapsed time. The last segment's mark ends in
// two blanks for the closing backspaces to land on.
void write_segment_mark(const SegmentResult& segment, int remaining) {
    const char* tail = remaining > 0 ? "" : "  ";
    if (segment.match == SegmentMatch::kMismatch) {
        std::fprintf(StatusStream, "  MISMATCH%s", tail);
        std::fprintf(ReportStream, "\n%s: %s MISMATCH\n", segment.path.c_str(), segment.digest.data());
    } else if (segment.match == SegmentMatch::kNotInLog) {
        std::fprintf(StatusStream, "  NOT IN HASHLOG%s", tail);
        std::fprintf(ReportStream, "\n%s: %s NOT IN HASHLOG\n", segment.path.c_str(),
                     segment.digest.data());
    } else if (remaining > 0) {
        std::fprintf(StatusStream, "  % 2d file%s remain%s", remaining, remaining > 1 ? "s" : "",
                     remaining == 1 ? "s" : "");
    }
    if (segment.batch_failed) {
        std::fprintf(StatusStream, "\nCan't write recovery batch %s\n",
                     RunSettings.recovery_name.c_str());
    }
}

void report_unopened_segment(const std::string& path) {
    std::fprintf(StatusStream, "\nCan't open %s\n", path.c_str());
    std::fprintf(ReportStream, "\n%s: CAN'T OPEN\n", path.c_str());
}

void report_segment_read_error(const Input& input) {
    std::fprintf(StatusStream, "\nRead error in %s at byte %" PRIu64 "\n", input.path.c_str(),
                 input.offset);
    std::fprintf(ReportStream, "\n%s: READ ERROR at byte %" PRIu64 "\n", input.path.c_str(),
                 input.offset);
}

void write_final_block(DigestRun& run, const MergeProgress& progress) {
    if (!progress.unread_log.empty()) {
        std::fprintf(ReportStream, "\nNOT VERIFIED: can't open verify file %s\n",
                     progress.unread_log.c_str());
    }
    if (!progress.unopened_path.empty()) {
        std::fprintf(ReportStream, "\nINCOMPLETE: the final digests cover only the segments before %s\n",
                     progress.unopened_path.c_str());
    }
    if (progress.partial_read) {
        std::fputs("\nPARTIAL: a segment was not read whole; the final digests cover only the "
                   "bytes read\n",
                   ReportStream);
    }
    if (RunSettings.crc_on) std::fprintf(ReportStream, "\n CRC:       %s\n", run.crc_text().c_str());
    int pad = kNameColumn - 9;  // the labels are 9 characters
    std::fprintf(ReportStream, "FINAL MD5%.*s |  %s\n", pad, PadSpaces, run.finish_md5().data());
    std::fprintf(ReportStream, "FINAL SHA%.*s |  %s", pad, PadSpaces, run.finish_sha1().c_str());
    run.write_sha2_lines(ReportStream, "        ");
    std::fputs("\n", ReportStream);
}

}  // namespace

int merge_segments() {
    static Sha2StagingArea staging;
    DigestRun run(RunSettings.crc_on != 0, RunSettings.sha2_select, staging);
    run.start();
    StreamFeeder feeder(run, true);
    const std::string& pattern = RunSettings.pattern_path;
    std::vector<std::string> extensions = list_segment_extensions(pattern);
    if (extensions.empty()) {
        std::fprintf(StatusStream, "\nNo file matches %s\n", pattern.c_str());
        return kIncompleteRun;
    }
    std::fprintf(StatusStream, "\n   There are %d files to process\n", static_cast<int>(extensions.size()));
    std::fputs("\n            File Name:       Size:        Process time\n", StatusStream);

    std::optional<HashLog> log;
    if (RunSettings.verify_on) log.emplace(RunSettings.verify_stream);
    RecoveryRequest recovery{RunSettings.recovery_on != 0, RunSettings.recovery_name};
    std::string prefix = segment_prefix(pattern);
    MergeProgress progress;
    bool batch_failed = false;
    int remaining = static_cast<int>(extensions.size());
    for (std::size_t index = 0; index < extensions.size(); ++index) {
        SegmentResult segment;
        segment.path = prefix + extensions[index];
        platform::DirEntry entry = segment_entry(segment.path);
        std::fprintf(StatusStream, "\n File: %15s  %14s", entry.name.c_str(),
                     count_text(static_cast<std::int64_t>(entry.size)).c_str());
        Input input = open_input(segment.path);
        if (!input.is_open()) {
            report_unopened_segment(segment.path);
            progress.unopened_path = segment.path;
            break;
        }
        std::int64_t start = platform::calendar_seconds();
        std::fprintf(StatusStream, "    %.24s", platform::local_time_text(start).c_str());
        std::fputs("\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b", StatusStream);
        start_segment_md5();
        bool whole = feeder.hash_input(input);
        input.file.close();
        // The whole-stream engines may still be at work on this segment.
        feeder.end_segment();
        md5_final(SegmentMd5);
        segment.digest = segment_md5_text();
        if (!whole) {
            report_segment_read_error(input);
            progress.partial_read = true;
        }
        write_segment_line(entry.name, segment.digest);
        if (log) {
            MatchOutcome outcome = match_segment_hash(*log, static_cast<std::int64_t>(index + 1),
                                                      segment.digest.data(), recovery);
            segment.match = outcome.match;
            segment.batch_failed = outcome.batch_failed;
            batch_failed = batch_failed || outcome.batch_failed;
        }
        write_elapsed(platform::calendar_seconds() - start);
        write_segment_mark(segment, --remaining);
    }
    std::fputs("\b\b                 ", StatusStream);
    std::fputs("\n\n", StatusStream);
    feeder.end_stream();
    // -v was given but its log could not be opened: nothing was verified, and
    // the report must not read like a run in which every segment matched.
    if (!RunSettings.verify_on && !RunSettings.verify_path.empty()) {
        progress.unread_log = RunSettings.verify_path;
    }
    write_final_block(run, progress);
    bool incomplete = !progress.unopened_path.empty() || progress.partial_read || batch_failed ||
                      !progress.unread_log.empty();
    return incomplete ? kIncompleteRun : 0;
}
