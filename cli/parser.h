// Turns the command-line words into RunSettings, left to right. The parser
// only reads the words: the files they name are opened afterwards, by the
// entry point, in the order the words name them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jobs/run_settings.h"

// A file an option names, to be opened before the run goes on.
struct NamedFile {
    enum class Kind { kReport, kHashLog };
    Kind kind;
    std::string path;  // full path
};

// How the words end the run before any mode runs.
struct EarlyEnd {
    enum class Kind { kUsage, kSha2Notice, kMessage };
    Kind kind = Kind::kUsage;
    std::string message;      // kMessage: the text to write
    bool to_stdout = false;   // kMessage: standard output rather than the status stream
    int status = 0;
};

struct CommandLine {
    RunSettings settings;
    std::vector<NamedFile> files;  // in the order of the words
    std::optional<EarlyEnd> end;   // set when the words end the run
};

// `argc` counts the program's name, which argv[0] holds.
CommandLine parse_command_line(int argc, char** argv);
