// The program's fixed sequence: options, the files they name, header, one mode.
#pragma once

// Runs segmatch with the words of its command line; returns the exit status.
int run_program(int argc, char** argv);

// Returns once at least `seconds` have passed; at once for 0 or less.
void pause_seconds(int seconds);
