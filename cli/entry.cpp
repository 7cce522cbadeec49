#include "cli/entry.h"

#include <cstdio>
#include <optional>

#include "cli/parser.h"
#include "cli/run_header.h"
#include "cli/run_state.h"
#include "cli/usage.h"
#include "jobs/jobs.h"

namespace {

int run_mode() {
    if (RunSettings.per_file_on) return hash_matching_files();
    if (RunSettings.merge_on) return merge_segments();
    return hash_fill_stream(RunSettings.fill_value, RunSettings.fill_sectors, RunSettings.fill_bytes);
}

// A report that did not reach its file is a failure, however well the
// hashing went.
int finish_report(int status) {
    bool failed = std::fflush(ReportStream) != 0 || std::ferror(ReportStream) != 0;
    if (ReportStream != stdout) failed = std::fclose(ReportStream) != 0 || failed;
    ReportStream = stdout;
    if (!failed) return status;
    std::fprintf(StatusStream, "\nCan't write the report%s%s\n",
                 RunSettings.output_path.empty() ? "" : " to ", RunSettings.output_path.c_str());
    return kIncompleteRun;
}

}  // namespace

int run_program(int argc, char** argv) {
    if (argc < 2) return show_usage();
    init_run_state();
    ReportStream = stdout;
    if (std::optional<int> end = parse_command_line(argc, argv)) return finish_report(*end);
    if (RunSettings.header_on) write_run_header(argc, argv);
    return finish_report(run_mode());
}
