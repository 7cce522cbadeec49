// The program's fixed sequence: settings, options, header, one mode.
#pragma once

// Runs segmatch with the words of its command line; returns the exit status.
int run_program(int argc, char** argv);
