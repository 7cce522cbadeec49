// The two fixed screens that end a run early.
#pragma once

// Writes both pages of the usage screen to standard output, waiting for one
// character of standard input and clearing the console between them.
// Returns the exit status of the run (0).
int show_usage();

// The licence notice of the SHA-2 code, on standard output.
void print_sha2_notice();
