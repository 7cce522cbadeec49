#include "cli/entry.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/parser.h"
#include "cli/run_header.h"
#include "cli/usage.h"
#include "jobs/escaped_name.h"
#include "jobs/exit_status.h"
#include "jobs/dfxml.h"
#include "jobs/file_roles.h"
#include "jobs/jobs.h"
#include "jobs/report.h"
#include "platform/platform.h"
#include "verify/log_file.h"

namespace {

// What the run has open besides the standard streams.
struct OpenFiles {
    std::unique_ptr<HashLog> log;  // read through, or refused (too large, a character device)
    std::string log_failure;       // why the hash log could not be opened

    bool log_refused() const { return log && log->refused(); }
};

// The report file replaces the one before it, which is created but receives
// nothing; false when it cannot be opened.
bool open_report(const std::string& path, RunOutput& out) {
    std::string why;
    std::FILE* report = platform::open_text_file(path, "a+", &why);
    if (!report) {
        write_status(out, "\nCan't open report file " + escaped_name(path) + reason_suffix(why) + "\n");
        return false;
    }
    if (out.report != stdout) std::fclose(out.report);
    out.report = report;
    return true;
}

// Opens the hash log and reads it through once, to tell who wrote it. A
// regular file stays open, to be read again from the file; anything else
// (a pipe) is read into memory. A log that cannot be opened is said on
// standard output, and the system's reason on the status stream, with a
// pause to let them be read; the run goes on without it. A later -v
// replaces an earlier one.
void open_hash_log(const std::string& path, OpenFiles& files, RunOutput& out) {
    files.log.reset();
    files.log_failure.clear();
    std::FILE* stream = platform::open_text_file(path, "rb", &files.log_failure);
    if (!stream) {
        // No line end: the cursor of a terminal stays after the text.
        std::string text = "\nCan't open verify file " + escaped_name(path);
        platform::write_text(stdout, text);
        out.cursor_column = std::max(out.cursor_column, text.size() - 1);
        write_status(out, "\n(" + files.log_failure + ")\n");
        pause_seconds(3);
        return;
    }
    if (std::optional<std::uint64_t> size = platform::regular_file_size(stream)) {
        files.log = std::make_unique<HashLog>(stream, *size);
    } else {
        files.log = std::make_unique<HashLog>(stream);
        std::fclose(stream);
    }
    // A file that is no log is read through; the verdict says so.
    if (files.log->refused() && files.log->load() != HashLog::Load::kNotALog) {
        write_status(out,
                     "\nCan't read verify file " + escaped_name(path) + ": it " + refusal_reason(*files.log) + "\n");
    }
}

// Opens what the options named, in their order; false when a report file
// could not be opened, which refuses the command line.
bool open_named_files(const CommandLine& line, OpenFiles& files, RunOutput& out) {
    for (const RoleFile& file : line.files) {
        if (file.role == FileRole::kReport) {
            if (!open_report(file.path, out)) return false;
        } else if (file.role == FileRole::kHashLog) {
            open_hash_log(file.path, files, out);
        }
    }
    return true;
}

// Every file the command line names, the batch with the files the entry
// point opens, for the check that comes before any of them is opened.
std::vector<RoleFile> named_files(const CommandLine& line) {
    std::vector<RoleFile> named = line.files;
    if (line.settings.recovery_on) named.push_back(RoleFile{FileRole::kBatch, line.settings.recovery_name});
    return named;
}

int end_early(const EarlyEnd& end, RunOutput& out) {
    switch (end.kind) {
    case EarlyEnd::Kind::kUsage:
        write_status(out, "segmatch: unknown option " + escaped_name(end.message) + "\n");
        return show_usage();
    case EarlyEnd::Kind::kHelp: return show_usage();
    case EarlyEnd::Kind::kSha2Notice: print_sha2_notice(); return end.status;
    case EarlyEnd::Kind::kMessage: break;
    }
    platform::write_text(end.to_stdout ? stdout : out.status, end.message);
    return end.status;
}

int run_mode(const RunSettings& settings, RunOutput& out, HashLog* log, const StreamSetup& setup) {
    if (settings.per_file_on) return hash_matching_files(settings, out, log, setup);
    if (settings.merge_on) return merge_segments(settings, out, log, setup);
    return hash_fill_stream(settings, out, setup);
}

// The words of the command line as the DFXML document gives them.
std::string command_line_text(int argc, char** argv) {
    std::string text;
    for (const std::string& word : platform::command_line_words(argc, argv)) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// The document is written only once the mode has run to its end; a run
// that cannot write it fails.
int finish_dfxml(int status, const DfxmlDocument* document, const RunSettings& settings, RunOutput& out) {
    if (!document) return status;
    std::string why;
    if (write_dfxml(*document, settings.dfxml_path, why)) return status;
    write_status(out, "\nCan't write the DFXML file " + escaped_name(settings.dfxml_path) + reason_suffix(why) + "\n");
    return std::max(status, kExitIncomplete);
}

// A report that did not reach its file is a failure, however well the
// hashing went.
int finish_report(int status, RunOutput& out, const std::string& output_path) {
    bool failed = out.report_failed || std::fflush(out.report) != 0 || std::ferror(out.report) != 0;
    if (out.report != stdout) failed = std::fclose(out.report) != 0 || failed;
    out.report = stdout;
    if (!failed) return status;
    write_status(out, "\nCan't write the report" + (output_path.empty() ? "" : " to " + escaped_name(output_path)) +
                          "\n");
    return std::max(status, kExitIncomplete);
}

// An interrupted run: its report ends with a line that says so, after its
// last whole line, and the process ends as the platform ends an interrupted
// program.
[[noreturn]] void end_interrupted(RunOutput& out, const std::string& output_path) {
    const std::string line = "\nINTERRUPTED: the run was stopped before its end\n";
    write_report(out, line);
    if (out.report != stdout) write_status(out, line);
    finish_report(kExitIncomplete, out, output_path);
    platform::end_as_interrupted();
}

}  // namespace

int run_program(int argc, char** argv, const StreamSetup& setup) {
    // Before anything is opened: a closed descriptor would be taken by the
    // report file, and progress or messages would land in it.
    platform::reopen_closed_standard_streams();
    if (argc < 2) return show_usage();
    CommandLine line = parse_command_line(argc, argv);
    RunOutput out;
    if (line.ignored) write_status(out, ignored_words_text(*line.ignored));
    // Before the report is created and before anything is read: a refused
    // run writes nothing, not even the run header.
    if (std::optional<std::string> refusal = refuse_named_files(named_files(line), line.settings)) {
        write_status(out, *refusal);
        return kExitRefused;
    }
    OpenFiles files;
    if (!open_named_files(line, files, out)) return finish_report(kExitRefused, out, line.settings.output_path);
    if (line.end) return finish_report(end_early(*line.end, out), out, line.settings.output_path);

    line.settings.verify_failure = files.log_failure;
    const RunSettings& settings = line.settings;
    // From here on Ctrl+C stops the run between two chunks, and the report
    // says so; before, it ends the program at once, with nothing written.
    platform::catch_interrupts();
    out.interrupt_query = platform::interrupt_requested;
    std::optional<DfxmlDocument> document;
    if (!settings.dfxml_path.empty()) {
        document.emplace(SEGMATCH_VERSION, command_line_text(argc, argv), platform::calendar_seconds());
        // Fill mode names its stream itself.
        if (settings.per_file_on || settings.merge_on) document->set_source(escaped_name(settings.pattern_path));
        out.dfxml = &*document;
    }
    if (settings.header_on) write_run_header(argc, argv, out);
    int status = run_mode(settings, out, files.log.get(), setup);
    if (files.log_refused()) status = std::max(status, kExitIncomplete);
    if (out.interrupted()) end_interrupted(out, settings.output_path);
    status = finish_dfxml(status, out.dfxml, settings, out);
    out.dfxml = nullptr;
    return finish_report(status, out, settings.output_path);
}

void pause_seconds(int seconds) {
    if (seconds <= 0) return;
    std::uint64_t start = platform::steady_milliseconds();
    while ((platform::steady_milliseconds() - start) * 0.001 < seconds) {
        platform::sleep_milliseconds(10);
    }
}
