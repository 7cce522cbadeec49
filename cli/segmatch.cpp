// segmatch: digests of files, of segmented disk images checked against their
// hash log, and of synthetic fill streams.
#include "cli/entry.h"

int main(int argc, char** argv) { return run_program(argc, argv); }
