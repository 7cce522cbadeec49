// What a run's streams are read and hashed with, beyond what the command
// line asks: how many threads hash, and the faults a test stands in front of
// the reads. The entry point takes it, hands it to the mode, and the mode
// hands it to its feeder and to every input it opens. A run of the program
// takes the default: one thread per usable processor, no faults.
#pragma once

#include <cstdint>

#include "stream/input.h"

// How a job spreads its hashing over threads.
struct HashingThreads {
    unsigned threads = 0;            // 0: one per usable processor; 1: the plain loop only
    std::uint64_t plain_chunks = 4;  // chunks at the start of every stream that the plain loop takes
};

struct StreamSetup {
    HashingThreads threads;
    InputFaults faults;
};
