#include "cli/entry.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/parser.h"
#include "cli/run_header.h"
#include "cli/usage.h"
#include "jobs/escaped_name.h"
#include "jobs/exit_status.h"
#include "jobs/jobs.h"
#include "jobs/report.h"
#include "platform/platform.h"
#include "verify/log_file.h"

namespace {

// What the run has open besides the standard streams.
struct OpenFiles {
    std::unique_ptr<HashLog> log;  // read through, or refused (too large, a character device)

    bool log_refused() const { return log && log->refused(); }
};

// The report file replaces the one before it, which is created but receives
// nothing; false when it cannot be opened.
bool open_report(const std::string& path, RunOutput& out) {
    std::FILE* report = platform::open_text_file(path, "a+");
    if (!report) {
        std::fprintf(out.status, "\nCan't open report file %s\n", escaped_name(path).c_str());
        return false;
    }
    if (out.report != stdout) std::fclose(out.report);
    out.report = report;
    return true;
}

// Opens the hash log and reads it through once, to tell who wrote it. A
// regular file stays open, to be read again from the file; anything else
// (a pipe) is read into memory. A log that cannot be opened is said on
// standard output, with a pause to let it be read; the run goes on without
// it. A later -v replaces an earlier one.
void open_hash_log(const std::string& path, OpenFiles& files, RunOutput& out) {
    files.log.reset();
    std::FILE* stream = platform::file_exists(path) ? platform::open_text_file(path, "rb") : nullptr;
    if (!stream) {
        // No line end: the cursor of a terminal stays after the text.
        int width = std::printf("\nCan't open verify file %s", escaped_name(path).c_str()) - 1;
        out.cursor_column = std::max(out.cursor_column, static_cast<std::size_t>(std::max(width, 0)));
        std::fflush(stdout);
        pause_seconds(3);
        return;
    }
    if (std::optional<std::uint64_t> size = platform::regular_file_size(stream)) {
        files.log = std::make_unique<HashLog>(stream, *size);
    } else {
        files.log = std::make_unique<HashLog>(stream);
        std::fclose(stream);
    }
    if (files.log->refused()) {
        std::fprintf(out.status, "\nCan't read verify file %s: it %s\n", escaped_name(path).c_str(),
                     refusal_reason(*files.log).c_str());
    }
}

// Opens what the options named, in their order; false when a report file
// could not be opened, which refuses the command line.
bool open_named_files(const CommandLine& line, OpenFiles& files, RunOutput& out) {
    for (const NamedFile& file : line.files) {
        if (file.kind == NamedFile::Kind::kReport) {
            if (!open_report(file.path, out)) return false;
        } else {
            open_hash_log(file.path, files, out);
        }
    }
    return true;
}

int end_early(const EarlyEnd& end, RunOutput& out) {
    switch (end.kind) {
    case EarlyEnd::Kind::kUsage:
        std::fprintf(out.status, "segmatch: unknown option %s\n", escaped_name(end.message).c_str());
        return show_usage();
    case EarlyEnd::Kind::kSha2Notice: print_sha2_notice(); return end.status;
    case EarlyEnd::Kind::kMessage: break;
    }
    std::fwrite(end.message.data(), 1, end.message.size(), end.to_stdout ? stdout : out.status);
    return end.status;
}

int run_mode(const RunSettings& settings, RunOutput& out, HashLog* log, const StreamSetup& setup) {
    if (settings.per_file_on) return hash_matching_files(settings, out, setup);
    if (settings.merge_on) return merge_segments(settings, out, log, setup);
    return hash_fill_stream(settings, out, setup);
}

// A report that did not reach its file is a failure, however well the
// hashing went.
int finish_report(int status, RunOutput& out, const std::string& output_path) {
    bool failed = out.report_failed || std::fflush(out.report) != 0 || std::ferror(out.report) != 0;
    if (out.report != stdout) failed = std::fclose(out.report) != 0 || failed;
    out.report = stdout;
    if (!failed) return status;
    std::fprintf(out.status, "\nCan't write the report%s%s\n", output_path.empty() ? "" : " to ",
                 escaped_name(output_path).c_str());
    return std::max(status, kExitIncomplete);
}

}  // namespace

int run_program(int argc, char** argv, const StreamSetup& setup) {
    // Before anything is opened: a closed descriptor would be taken by the
    // report file, and progress or messages would land in it.
    platform::reopen_closed_standard_streams();
    if (argc < 2) return show_usage();
    CommandLine line = parse_command_line(argc, argv);
    RunOutput out;
    if (line.ignored) std::fputs(ignored_words_text(*line.ignored).c_str(), out.status);
    OpenFiles files;
    if (!open_named_files(line, files, out)) return finish_report(kExitRefused, out, line.settings.output_path);
    if (line.end) return finish_report(end_early(*line.end, out), out, line.settings.output_path);

    const RunSettings& settings = line.settings;
    if (settings.header_on) write_run_header(argc, argv, out);
    int status = run_mode(settings, out, files.log.get(), setup);
    if (files.log_refused()) status = std::max(status, kExitIncomplete);
    return finish_report(status, out, settings.output_path);
}

void pause_seconds(int seconds) {
    if (seconds <= 0) return;
    std::uint64_t start = platform::steady_milliseconds();
    while ((platform::steady_milliseconds() - start) * 0.001 < seconds) {
        platform::sleep_milliseconds(10);
    }
}
