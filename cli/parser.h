// Turns the command-line words into RunSettings, left to right. The parser
// only reads the words: the files they name are opened afterwards, by the
// entry point, in the order the words name them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jobs/file_roles.h"
#include "jobs/run_settings.h"

// How the words end the run before any mode runs.
struct EarlyEnd {
    // kUsage: an option not understood; kHelp: the platform's own word that
    // asks for the usage screen ("/?" on Windows).
    enum class Kind { kUsage, kHelp, kSha2Notice, kMessage };
    Kind kind = Kind::kUsage;
    std::string message;      // kMessage: the text to write; kUsage: the word not understood
    bool to_stdout = false;   // kMessage: standard output rather than the status stream
    int status = 0;
};

// Words the parser did not read: those before the first option, and those
// from the first word after the options that does not begin with a dash.
// Most often a wildcard pattern that the shell expanded into file names.
struct IgnoredWords {
    std::string first;             // the first word left unread
    bool before_options = false;   // it stands before the first option
};

struct CommandLine {
    RunSettings settings;
    std::vector<RoleFile> files;         // the reports and hash logs, full paths, in the order of the words
    std::optional<EarlyEnd> end;         // set when the words end the run
    std::optional<IgnoredWords> ignored; // set when a mode runs and words went unread
};

// The line that names the first ignored word, and where the shell expands
// wildcards, asks for quoted patterns.
std::string ignored_words_text(const IgnoredWords& ignored);

// `argc` counts the program's name, which argv[0] holds.
CommandLine parse_command_line(int argc, char** argv);
