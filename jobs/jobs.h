// The three modes. Each takes the run's settings, output streams and stream
// setup (the threads it hashes on; a test's faults) and returns the run's
// exit status: kExitSuccess when every input was hashed whole,
// kExitIncomplete when something could not be hashed or written.
#pragma once

#include "jobs/run_settings.h"
#include "stream/stream_setup.h"

class HashLog;

// Per-file mode: every entry matching settings.pattern_path, each reported
// on its own; with `log` (the list that -v named, opened; null when it could
// not be) each checked against the list's lines that name it. A log that is
// no list of files is refused before anything is hashed.
int hash_matching_files(const RunSettings& settings, RunOutput& out, HashLog* log, const StreamSetup& setup);

// Fill mode: a stream of one byte value, fill_sectors x 512 or fill_bytes long.
int hash_fill_stream(const RunSettings& settings, RunOutput& out, const StreamSetup& setup);

// Merge mode: the matching segments, sorted by extension, as one stream;
// each segment checked against `log`, the hash log that -v named, opened
// (null when it could not be opened; one refused as too large is said in
// the report, and fails the run).
int merge_segments(const RunSettings& settings, RunOutput& out, HashLog* log, const StreamSetup& setup);
