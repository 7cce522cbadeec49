// Turns the command-line words into RunSettings, left to right.
#pragma once

#include <optional>

// Returns an exit status when the words end the run (usage screen, licence
// notice, a refused value); nullopt when a mode should run.
std::optional<int> parse_command_line(int argc, char** argv);

// Returns once at least `seconds` have passed; at once for 0 or less.
void pause_seconds(int seconds);
