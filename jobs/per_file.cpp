#include <cinttypes>

#include "cli/run_state.h"
#include "jobs/digest_run.h"
#include "jobs/feeder.h"
#include "jobs/jobs.h"

namespace {

void report_unopened(const std::string& path) {
    std::fprintf(StatusStream, "\nCan't open %s\n", path.c_str());
    std::fprintf(ReportStream, "\n File: %s\n Can't open this file: not hashed\n", path.c_str());
}

void report_read_error(const Input& input) {
    std::fprintf(StatusStream, "\nRead error in %s at byte %" PRIu64 "\n", input.path.c_str(),
                 input.offset);
    std::fprintf(ReportStream,
                 " Read error at byte %" PRIu64 ": the digests cover only the bytes before it\n",
                 input.offset);
}

}  // namespace

bool report_file(Input& input, const std::string& path, StreamFeeder& feeder) {
    DigestRun& run = feeder.run();
    run.start();
    bool whole = feeder.hash_input(input);
    input.file.close();
    feeder.end_stream();

    std::fprintf(ReportStream, "\n File: %s\n", path.c_str());
    if (!whole) report_read_error(input);
    if (RunSettings.crc_on) std::fprintf(ReportStream, "\n CRC:       %s\n", run.crc_text().c_str());
    std::fprintf(ReportStream, " MD5        %s\n", run.finish_md5().data());
    std::fprintf(ReportStream, " SHA        %s", run.finish_sha1().c_str());
    run.write_sha2_lines(ReportStream, "   ");
    std::fputs("\n", ReportStream);
    return whole;
}

int hash_matching_files() {
    const std::string& pattern = RunSettings.pattern_path;
    platform::PathParts parts = platform::split_path(pattern);
    std::string prefix = parts.drive + parts.directory;
    static Sha2StagingArea staging;  // reused for every file of the run
    DigestRun run(RunSettings.crc_on != 0, RunSettings.sha2_select, staging);
    StreamFeeder feeder(run, false);
    int status = 0;
    bool matched = platform::list_matches(pattern, [&](const platform::DirEntry& entry) {
        std::string path = prefix + entry.name;
        Input input = open_input(path);
        if (!input.is_open()) {
            report_unopened(path);
            status = kIncompleteRun;
        } else if (!report_file(input, path, feeder)) {
            status = kIncompleteRun;
        }
        return true;
    });
    if (!matched) {
        std::fprintf(StatusStream, "\nNo file matches %s\n", pattern.c_str());
        return kIncompleteRun;
    }
    return status;
}
