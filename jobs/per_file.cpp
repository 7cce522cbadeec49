#include <optional>

#include "jobs/dfxml.h"
#include "jobs/escaped_name.h"
#include "jobs/exit_status.h"
#include "jobs/file_list_check.h"
#include "stream/feeder.h"
#include "jobs/jobs.h"
#include "jobs/live_line.h"
#include "jobs/own_files.h"
#include "jobs/report.h"
#include "verify/log_file.h"

namespace {

// What became of one file.
struct FileResult {
    bool whole = false;       // read to its end, unchanged while read
    std::uint64_t bytes = 0;  // read
    DigestTexts digests;      // every digest computed
};

// The block shows the digests the options ask for, not those computed for
// the list alone.
DigestTexts shown_digests(DigestTexts computed, const DigestChoice& asked) {
    for (const AlgorithmRow& row : kAlgorithmTable) {
        if (!asked.computes(row.algorithm)) computed[row.algorithm].clear();
    }
    return computed;
}

// Hashes one opened input to its end and writes its report block, and
// after it `check`'s lines about it. A read that failed, a file that
// changed while it was read or an interrupted run leave the result not
// whole (an interrupted file gets no block).
FileResult report_file(Input& input, StreamFeeder& feeder, const DigestChoice& asked, FileListCheck* check,
                       RunOutput& out) {
    FileResult result;
    bool whole = feeder.hash_input(input);
    std::optional<SizeChange> change = whole ? size_change(input) : std::nullopt;
    input.file.close();
    result.bytes = feeder.stream_bytes();
    result.digests = feeder.finish();
    if (!whole && out.interrupted()) return result;

    std::string shown = escaped_name(input.path);
    std::string block = "\n File: " + shown + "\n";
    if (!whole) block += read_error_note(input.path, input.offset, input.failure, out);
    if (change) block += size_change_note(input.path, *change, out);
    block += digest_block(shown_digests(result.digests, asked), file_labels());
    result.whole = whole && !change;
    if (check) {
        if (result.whole) {
            block += check->check_file(input.path, result.digests);
        } else {
            check->count_unread(input.path);
        }
    }
    write_report(out, block);
    return result;
}

}  // namespace

// Refuses a -v log that does not vouch for files by name: its windows or
// lines belong to the segments of an image.
std::optional<std::string> refuse_hash_list(const RunSettings& settings, const HashLog* log) {
    if (!settings.verify_on || !log || log->refused()) return std::nullopt;
    const LogKindRow& kind = log_kind(log->summary().kind);
    if (kind.check == LogCheck::kByFileName) return std::nullopt;
    return "\nCan't check files against " + escaped_name(settings.verify_path) + ": it is a " + kind.name +
           " log, not a list of files\n";
}

int hash_matching_files(const RunSettings& settings, RunOutput& out, HashLog* log, const StreamSetup& setup) {
    if (std::optional<std::string> refusal = refuse_hash_list(settings, log)) {
        write_status(out, *refusal);
        return kExitIncomplete;
    }
    std::optional<FileListCheck> check;
    std::string not_verified;
    if (settings.verify_on) {
        if (log && !log->refused()) {
            check.emplace(*log);
            write_report(out, check->head_line());
        } else {
            not_verified = not_verified_line(settings, log);
        }
    }

    const std::string& pattern = settings.pattern_path;
    platform::PathParts parts = platform::split_path(pattern);
    std::string prefix = parts.drive + parts.directory;
    OwnFiles own_files(settings, out);
    LiveLine live(out);
    const DigestChoice asked = digest_choice(settings, false);
    DigestChoice choice = with_algorithms(asked, check ? check->algorithms() : 0);
    StreamFeeder feeder(choice, setup.threads, &live, out.interrupt_query);
    bool incomplete = false;
    bool matched = false;  // a match that is not one of the run's own files
    platform::list_matches(pattern, [&](const platform::DirEntry& entry) {
        if (out.interrupted()) return false;
        std::string path = prefix + entry.name;
        if (own_files.leave_out(path, out)) return true;
        matched = true;
        Input input = open_input(path, setup.faults);
        if (!input.is_open()) {
            report_unopened_file(out, input.path, input.failure);
            if (check && !entry.is_directory) check->count_unread(input.path);
            incomplete = true;
            return true;
        }
        // A directory (among them . and .., which a wildcard matches) is
        // reported as an empty input, but no list vouches for one.
        FileListCheck* file_check = check && !entry.is_directory ? &*check : nullptr;
        FileResult result = report_file(input, feeder, asked, file_check, out);
        if (!result.whole) incomplete = true;
        if (result.whole && out.dfxml) out.dfxml->add_file(escaped_name(path), result.bytes, result.digests);
        return true;
    });
    if (out.interrupted()) return kExitIncomplete;
    if (!matched) report_no_match(out, pattern);
    if (!check) {
        if (!not_verified.empty()) {
            write_report(out, "\n" + not_verified);
            write_status(out, not_verified);
        }
        return matched && not_verified.empty() && !incomplete ? kExitSuccess : kExitIncomplete;
    }
    VerificationCounts counts = check->counts();
    std::string verdict = verification_verdict(counts, kFileWords);
    live.hide();
    write_report(out, check->missing_lines() + "\n" + verdict);
    write_status(out, verdict);
    return run_status(found_difference(counts), incomplete || !matched);
}
