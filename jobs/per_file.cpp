#include "jobs/escaped_name.h"
#include "jobs/exit_status.h"
#include "stream/feeder.h"
#include "jobs/jobs.h"
#include "jobs/live_line.h"
#include "jobs/own_files.h"
#include "jobs/report.h"

namespace {

// Hashes one opened input to its end and writes its report block; false
// when a read failed, the file changed while it was read, or the run was
// interrupted (the file then gets no block).
bool report_file(Input& input, StreamFeeder& feeder, RunOutput& out) {
    bool whole = feeder.hash_input(input);
    std::optional<SizeChange> change = whole ? size_change(input) : std::nullopt;
    input.file.close();
    DigestTexts digests = feeder.finish();
    if (!whole && out.interrupted()) return false;

    std::string shown = escaped_name(input.path);
    std::string block = "\n File: " + shown + "\n";
    if (!whole) block += read_error_note(input.path, input.offset, input.failure, out);
    if (change) block += size_change_note(input.path, *change, out);
    write_report(out, block + digest_block(digests, file_labels()));
    return whole && !change;
}

}  // namespace

int hash_matching_files(const RunSettings& settings, RunOutput& out, const StreamSetup& setup) {
    const std::string& pattern = settings.pattern_path;
    platform::PathParts parts = platform::split_path(pattern);
    std::string prefix = parts.drive + parts.directory;
    OwnFiles own_files(settings, out);
    LiveLine live(out);
    StreamFeeder feeder(digest_choice(settings, false), setup.threads, &live, out.interrupt_query);
    int status = kExitSuccess;
    bool matched = false;  // a match that is not one of the run's own files
    platform::list_matches(pattern, [&](const platform::DirEntry& entry) {
        if (out.interrupted()) return false;
        std::string path = prefix + entry.name;
        if (own_files.leave_out(path, out)) return true;
        matched = true;
        Input input = open_input(path, setup.faults);
        if (!input.is_open()) {
            report_unopened_file(out, input.path, input.failure);
            status = kExitIncomplete;
        } else if (!report_file(input, feeder, out)) {
            status = kExitIncomplete;
        }
        return true;
    });
    if (!matched && !out.interrupted()) {
        report_no_match(out, pattern);
        return kExitIncomplete;
    }
    return status;
}
