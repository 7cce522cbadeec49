#include "jobs/exit_status.h"
#include "jobs/feeder.h"
#include "jobs/jobs.h"
#include "jobs/live_line.h"
#include "jobs/report.h"

namespace {

// Hashes one opened input to its end and writes its report block; false
// when a read failed.
bool report_file(Input& input, StreamFeeder& feeder, RunOutput& out) {
    bool whole = feeder.hash_input(input);
    input.file.close();
    DigestTexts digests = feeder.finish();

    std::string block = "\n File: " + input.path + "\n";
    if (!whole) block += read_error_note(input.path, input.offset, out);
    write_report(out, block + digest_block(digests, file_labels()));
    return whole;
}

}  // namespace

int hash_matching_files(const RunSettings& settings, RunOutput& out) {
    const std::string& pattern = settings.pattern_path;
    platform::PathParts parts = platform::split_path(pattern);
    std::string prefix = parts.drive + parts.directory;
    LiveLine live(out);
    StreamFeeder feeder(digest_choice(settings, false), &live);
    int status = kExitSuccess;
    bool matched = platform::list_matches(pattern, [&](const platform::DirEntry& entry) {
        Input input = open_input(prefix + entry.name);
        if (!input.is_open()) {
            report_unopened_file(out, input.path);
            status = kExitIncomplete;
        } else if (!report_file(input, feeder, out)) {
            status = kExitIncomplete;
        }
        return true;
    });
    if (!matched) {
        report_no_match(out, pattern);
        return kExitIncomplete;
    }
    return status;
}
