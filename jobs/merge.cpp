#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "digest/text.h"
#include "jobs/dfxml.h"
#include "jobs/escaped_name.h"
#include "jobs/exit_status.h"
#include "jobs/jobs.h"
#include "jobs/live_line.h"
#include "jobs/own_files.h"
#include "jobs/report.h"
#include "jobs/segment_check.h"
#include "jobs/segment_numbering.h"
#include "jobs/segment_sizes.h"
#include "jobs/verdict.h"
#include "platform/platform.h"
#include "stream/feeder.h"

namespace {

// What became of one segment, for its marks on both streams.
struct SegmentResult {
    std::string path;
    Md5Text digest {};
    SegmentVerdict verdict;  // a match also when not verifying
    std::uint64_t end = 0;   // bytes of the stream up to the segment's end
};

// How the run as a whole went, for the final block and the exit status.
struct MergeProgress {
    std::string order_warnings;  // said on both streams: the stream order is open to doubt
    bool order_doubt = false;     // two segments whose order the names leave open
    bool numbering_doubt = false;  // a segment too many or too few, by the numbers
    VerificationCounts verified;
    std::string unopened_path;  // the segment the run stopped at, if any
    bool partial_read = false;
    bool changed_while_read = false;
    bool batch_failed = false;
    std::vector<DfxmlByteRun> segment_runs;  // for the DFXML document: where each segment read lies
};

// One matching file, hashed under the name the listing gave it.
struct SegmentFile {
    std::string name;       // as the directory stores it
    std::string path;       // the pattern's drive and directory, then the name
    std::string extension;  // what orders the segments
    std::uint64_t size = 0;  // as listed
};

bool all_numbered(const std::vector<SegmentFile>& segments) {
    return std::all_of(segments.begin(), segments.end(),
                       [](const SegmentFile& segment) { return is_numbered(segment.extension); });
}

// The digits of a numbered extension from its first that is not a leading
// zero (".007" gives "7", ".000" gives "0").
std::string_view significant_digits(std::string_view extension) {
    extension.remove_prefix(1);
    while (extension.size() > 1 && extension.front() == '0') extension.remove_prefix(1);
    return extension;
}

// Whether numbered extension `a` comes before `b` by its number: fewer
// significant digits first, then digit by digit. Equal numbers (.01 and
// .001) keep their text order.
bool number_before(const std::string& a, const std::string& b) {
    std::string_view x = significant_digits(a);
    std::string_view y = significant_digits(b);
    if (x.size() != y.size()) return x.size() < y.size();
    return x != y ? x < y : a < b;
}

// The matches of the pattern but the run's own files, in the order of their
// extensions: by number when every extension is a dot and digits (.999
// before .1000, as imaging tools go on past .999), else plain byte order,
// no case folding (.10 before .9). Matches that share one extension follow
// each other by name. `bytes` gets the sum of their sizes.
std::vector<SegmentFile> list_segments(const std::string& pattern, const OwnFiles& own_files, RunOutput& out,
                                       ListedImage& image) {
    platform::PathParts parts = platform::split_path(pattern);
    std::string directory = parts.drive + parts.directory;
    std::vector<SegmentFile> segments;
    platform::list_matches(pattern, [&](const platform::DirEntry& entry) {
        std::string path = directory + entry.name;
        if (!own_files.leave_out(path, out)) {
            segments.push_back(SegmentFile{entry.name, path, platform::split_path(entry.name).extension, entry.size});
            image.bytes += entry.size;
        }
        return true;
    });
    bool by_number = all_numbered(segments);
    std::sort(segments.begin(), segments.end(), [by_number](const SegmentFile& a, const SegmentFile& b) {
        if (a.extension == b.extension) return a.name < b.name;
        return by_number ? number_before(a.extension, b.extension) : a.extension < b.extension;
    });
    for (const SegmentFile& segment : segments) {
        image.paths.push_back(segment.path);
        image.names.push_back(segment.name);
    }
    if (!segments.empty()) image.last_bytes = segments.back().size;
    return segments;
}

// Whether the order of two extensions that follow each other came from
// their text, not their widths or numbers: a wider one first (.1000 before
// .998x among names not all numbered), or one number written two ways
// (.0001 before .001).
bool text_order_between(const SegmentFile& before, const SegmentFile& after, bool by_number) {
    if (by_number) {
        return significant_digits(before.extension) == significant_digits(after.extension);
    }
    return before.extension.size() > after.extension.size();
}

// Where the sorted order may not be the order of capture: two segments of
// one extension (each pair named), and the first pair of extensions taken
// in text order where their widths say otherwise.
std::string order_warnings(const std::vector<SegmentFile>& segments, bool& order_doubt) {
    std::string warnings;
    bool widths_said = false;
    bool by_number = all_numbered(segments);
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const SegmentFile& before = segments[i - 1];
        const SegmentFile& after = segments[i];
        if (before.extension == after.extension) {
            order_doubt = true;
            warnings += "\nWARNING: " + escaped_name(before.path) + " and " + escaped_name(after.path) +
                        " have the same extension: taken in name order\n";
        } else if (!widths_said && text_order_between(before, after, by_number)) {
            widths_said = true;
            order_doubt = true;
            warnings += "\nWARNING: " + escaped_name(before.path) + " before " + escaped_name(after.path) +
                        ": extensions of different widths taken in text order\n";
        }
    }
    return warnings;
}

// The names beside a lone segment that share its name but the extension,
// the run's own files left out; none when the pattern matched more.
std::vector<std::string> lone_segment_neighbours(const std::vector<SegmentFile>& segments, const OwnFiles& own_files) {
    std::vector<std::string> names;
    if (segments.size() != 1) return names;
    platform::PathParts parts = platform::split_path(segments.front().path);
    std::string directory = parts.drive + parts.directory;
    platform::list_matches(directory + parts.base + ".*", [&](const platform::DirEntry& entry) {
        if (!own_files.is_own(directory + entry.name)) names.push_back(entry.name);
        return true;
    });
    return names;
}

// Segments not numbered like the others, numbers skipped, sizes that do not
// fit one image, a lone segment of several, a hash log that speaks of more
// segments than there are, and lines of it that could not be decoded, as
// lines for both streams.
std::string numbering_text(const std::vector<SegmentFile>& segments, const std::vector<std::string>& neighbours,
                           SegmentCheck& check, const std::string& log_warning, bool& doubt) {
    std::vector<ListedSegment> listed;
    for (const SegmentFile& segment : segments) listed.push_back({segment.name, segment.extension, segment.size});
    std::vector<std::string> warnings = numbering_warnings(listed);
    for (std::string& warning : size_warnings(listed)) warnings.push_back(std::move(warning));
    std::string lone = listed.size() == 1 ? lone_segment_warning(listed.front(), neighbours) : "";
    if (!lone.empty()) warnings.push_back(lone);
    std::string too_many = check.count_warning(segments.size());
    if (!too_many.empty()) warnings.push_back(too_many);
    if (!log_warning.empty()) warnings.push_back(log_warning);
    std::string text;
    for (const std::string& warning : warnings) text += "\n" + warning + "\n";
    doubt = !warnings.empty();
    return text;
}

// The segments and the log's windows checked, in the order of the image; a
// segment before a window that starts where it does.
std::vector<DfxmlByteRun> image_byte_runs(std::vector<DfxmlByteRun> segments, const std::vector<DfxmlByteRun>& windows) {
    segments.insert(segments.end(), windows.begin(), windows.end());
    std::stable_sort(segments.begin(), segments.end(),
                     [](const DfxmlByteRun& a, const DfxmlByteRun& b) { return a.offset < b.offset; });
    return segments;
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

// The mark after a segment's elapsed time, then the report's lines about
// the segment, so that on one console the mark ends the segment's table
// line. The last segment's mark ends in two blanks for the closing
// backspaces to land on.
void write_segment_mark(RunOutput& out, const SegmentResult& segment, int remaining, const RunSettings& settings) {
    const char* tail = remaining > 0 ? "" : "  ";
    const SegmentVerdict& verdict = segment.verdict;
    if (verdict.match == SegmentMatch::kMismatch) {
        std::fprintf(out.status, "  MISMATCH%s", tail);
    } else if (verdict.match == SegmentMatch::kNotInLog) {
        std::fprintf(out.status, "  NOT IN HASHLOG%s", tail);
    } else if (remaining > 0) {
        std::fprintf(out.status, "  % 2d file%s remain%s", remaining, remaining > 1 ? "s" : "",
                     remaining == 1 ? "s" : "");
    }
    std::string lines =
        verdict.own_lines ? verdict.report : segment_mark_line(segment.path, segment.digest.data(), verdict.match);
    if (!lines.empty()) write_report(out, lines);
    if (verdict.batch_failed) {
        write_status(out, "\nCan't write recovery batch " + escaped_name(settings.recovery_name) + "\n");
    }
}

FinalDigests final_digests(DigestTexts computed, const DigestChoice& asked) {
    FinalDigests digests{computed, computed};
    for (const AlgorithmRow& row : kAlgorithmTable) {
        if (!asked.computes(row.algorithm)) digests.shown[row.algorithm].clear();
    }
    return digests;
}

std::string final_notes(const MergeProgress& progress, const SegmentCheck& check) {
    std::string notes = progress.order_warnings + check.notes();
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

// The next segment, opened while the last one's tail is still hashed, and
// its open's outcome kept for the point where the run reports it.
struct NextSegment {
    std::size_t index = 0;
    std::uint64_t offset = 0;  // where it starts in the stream
    std::optional<Input> input;
};

// Chunks of the next segment read while the last one's MD5 is finished:
// enough to keep the workers busy while the segment's lines are written
// (whether its MD5 is ready or not), half the pipeline's ring at most.
constexpr std::uint32_t kLeastReadAhead = 8;
constexpr std::uint32_t kMostReadAhead = 32;

// Opens segment `index` and reads its first chunks into the engines while
// the workers still hash the segment before it; not where the windows of a
// hash log cut the chunks (their digests are taken segment by segment).
void open_ahead(const std::vector<SegmentFile>& files, std::size_t index, StreamFeeder& feeder,
                const SegmentCheck& check, const InputFaults& faults, NextSegment& next) {
    if (index >= files.size() || check.needs_window_engine() || !feeder.on_workers()) return;
    next.index = index;
    next.offset = feeder.stream_bytes();
    next.input = open_input(files[index].path, faults);
    if (next.input->is_open()) feeder.read_ahead(*next.input, kLeastReadAhead, kMostReadAhead);
}

// Hashes one opened segment and writes its line; a read that failed or a
// size that moved is marked in `progress`. False when the run was
// interrupted in the middle of it: it then gets no line.
bool hash_segment(Input& input, const platform::DirEntry& entry, StreamFeeder& feeder, SegmentResult& segment,
                  MergeProgress& progress, RunOutput& out, WindowCuts* cuts, const std::function<void()>& next) {
    bool whole = feeder.hash_input(input, cuts);
    std::optional<SizeChange> change = whole ? size_change(input) : std::nullopt;
    input.file.close();
    if (!whole && out.interrupted()) return false;
    segment.end = feeder.stream_bytes();
    // The whole-stream engines may still be at work on this segment.
    feeder.end_segment();
    if (whole) next();
    segment.digest = feeder.take_segment_digest();
    if (!whole) report_segment_read_error(out, input.path, input.offset, input.failure);
    if (change) report_segment_size_change(out, input.path, *change);
    write_report(out, merge_column(escaped_name(entry.name)) + segment.digest.data() + "\n");
    progress.partial_read = progress.partial_read || !whole;
    progress.changed_while_read = progress.changed_while_read || change;
    return true;
}

// Opens (or takes the input opened ahead), hashes and checks segment
// `index` of `files`, and writes its table line; false when it cannot be
// opened or the run was interrupted, which ends the run there.
bool merge_segment(const std::vector<SegmentFile>& files, std::size_t index, SegmentCheck& check,
                   StreamFeeder& feeder, MergeProgress& progress, const RunSettings& settings,
                   const InputFaults& faults, RunOutput& out, NextSegment& next) {
    SegmentResult segment;
    segment.path = files[index].path;
    platform::DirEntry entry = segment_entry(files[index]);
    std::string name = escaped_name(entry.name);
    std::string size = count_text(static_cast<std::int64_t>(entry.size));
    write_status(out, "\n File: " + std::string(15 - std::min<std::size_t>(15, name.size()), ' ') + name + "  " +
                          std::string(14 - std::min<std::size_t>(14, size.size()), ' ') + size);
    const bool opened_ahead = next.input && next.index == index;
    Input input = opened_ahead ? std::move(*next.input) : open_input(segment.path, faults);
    next.input.reset();
    if (!input.is_open()) {
        report_unopened_segment(out, segment.path, input.failure);
        progress.unopened_path = segment.path;
        progress.verified.not_read = static_cast<std::int64_t>(files.size() - index);
        return false;
    }
    std::int64_t start = platform::calendar_seconds();
    write_segment_start(out, start);
    // Bytes read ahead are already in the stream: the segment starts before them.
    std::uint64_t offset = opened_ahead ? next.offset : feeder.stream_bytes();
    check.start_segment(index, offset, entry.size);
    auto open_next = [&] { open_ahead(files, index + 1, feeder, check, faults, next); };
    if (!hash_segment(input, entry, feeder, segment, progress, out, check.cuts(), open_next)) return false;
    if (out.dfxml) {
        progress.segment_runs.push_back(
            DfxmlByteRun{offset, segment.end - offset, false, HashAlgorithm::kMd5, segment.digest.data()});
    }
    bool last = index + 1 == files.size();
    segment.verdict = check.end_segment(feeder, segment.digest, last);
    progress.batch_failed = progress.batch_failed || segment.verdict.batch_failed;
    write_elapsed(out, platform::calendar_seconds() - start);
    write_segment_mark(out, segment, static_cast<int>(files.size() - index - 1), settings);
    return true;
}

}  // namespace

int merge_segments(const RunSettings& settings, RunOutput& out, HashLog* log, const StreamSetup& setup) {
    const std::string& pattern = settings.pattern_path;
    OwnFiles own_files(settings, out);
    ListedImage image;
    std::vector<SegmentFile> files = list_segments(pattern, own_files, out, image);
    if (files.empty()) {
        report_no_match(out, pattern);
        return kExitIncomplete;
    }

    LiveLine live(out);
    std::unique_ptr<SegmentCheck> check = make_segment_check(settings, log, image, out, &live);
    HeadLines head = check->head_lines();
    write_report(out, head.log + head.segments);
    const DigestChoice asked = digest_choice(settings, true);
    DigestChoice choice = with_algorithms(asked, check->total_algorithms());
    choice.windows = check->needs_window_engine();
    StreamFeeder feeder(choice, setup.threads, &live, out.interrupt_query);
    MergeProgress progress;
    progress.order_warnings = order_warnings(files, progress.order_doubt);
    progress.order_warnings +=
        numbering_text(files, lone_segment_neighbours(files, own_files), *check,
                       log ? undecodable_lines_warning(log->summary(), settings.verify_path) : "",
                       progress.numbering_doubt);
    progress.verified.items = static_cast<std::int64_t>(files.size());
    write_table_header(out, files.size(), head.segments + progress.order_warnings);
    live.follow_image(image.bytes);

    NextSegment next;
    for (std::size_t index = 0; index < files.size() && !out.interrupted(); ++index) {
        if (!merge_segment(files, index, *check, feeder, progress, settings, setup.faults, out, next)) break;
    }
    if (out.interrupted()) {  // no final block: the digests would be of a part
        std::fputs("\n\n", out.status);
        return kExitIncomplete;
    }
    progress.batch_failed = check->end_stream(feeder.stream_bytes()) || progress.batch_failed;
    std::fputs("\b\b                 ", out.status);
    std::fputs("\n\n", out.status);
    std::uint64_t stream_bytes = feeder.stream_bytes();
    FinalDigests digests = final_digests(feeder.finish(), asked);
    bool read_whole = progress.unopened_path.empty() && !progress.partial_read;
    std::string report = final_notes(progress, *check) + digest_block(digests.shown, final_labels());
    report += check->total_lines(digests, stream_bytes, read_whole);
    check->count_verdicts(progress.verified, digests, read_whole);
    std::string verdict = check->verdict_line(progress.verified);
    if (check->verdict_in_report()) report += "\n" + verdict;
    write_report(out, report);
    write_status(out, check->status_notes() + verdict);
    if (out.dfxml) {
        out.dfxml->add_file(escaped_name(pattern), stream_bytes, digests.computed);
        for (const DfxmlByteRun& run : image_byte_runs(progress.segment_runs, check->checked_windows())) {
            out.dfxml->add_byte_run(run);
        }
    }
    bool incomplete = check->in_doubt() || progress.order_doubt || progress.numbering_doubt ||
                      !progress.unopened_path.empty() || progress.partial_read || progress.changed_while_read ||
                      progress.batch_failed;
    return run_status(found_difference(progress.verified), incomplete);
}
