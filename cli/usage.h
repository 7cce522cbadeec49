// The two fixed screens that end a run early.
#pragma once

// Writes both pages of the usage screen to standard output; between them,
// when standard input and output are both a console, waits for one
// character of standard input and clears the console. Returns the exit
// status of the run (0).
int show_usage();

// The licence notice of the SHA-2 code, on standard output.
void print_sha2_notice();
