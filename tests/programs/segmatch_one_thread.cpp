// segmatch with every stream hashed by the plain loop on the job's own
// thread. The end-to-end tests run against this build as well as against
// segmatch itself, and both must write the same bytes.
#include "cli/entry.h"

int main(int argc, char** argv) { return run_program(argc, argv, StreamSetup{HashingThreads{1, 0}, {}}); }
