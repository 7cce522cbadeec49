// The program's fixed sequence: options, the files they name, header, one mode.
#pragma once

#include "stream/stream_setup.h"

// Runs segmatch with the words of its command line, its streams hashed and
// read as `setup` says; returns the exit status.
int run_program(int argc, char** argv, const StreamSetup& setup = {});

// Returns once at least `seconds` have passed; at once for 0 or less.
void pause_seconds(int seconds);
