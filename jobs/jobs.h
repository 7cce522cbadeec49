// The three modes. Each returns the run's exit status: 0 when every input
// was hashed whole, kIncompleteRun when something could not be hashed.
#pragma once

#include <cstdint>
#include <string>

#include "jobs/input.h"

class StreamFeeder;

constexpr int kIncompleteRun = 2;

// Per-file mode: every entry matching RunSettings.pattern_path.
int hash_matching_files();
// Hashes one opened input to its end through `feeder`, whose engines it
// starts afresh, and writes its report block; false when a read failed.
bool report_file(Input& input, const std::string& path, StreamFeeder& feeder);

// Fill mode: a stream of one byte value, `sectors` x 512 or `bytes` long.
int hash_fill_stream(std::int32_t fill_value, std::int64_t fill_sectors, std::int64_t fill_bytes);

// Merge mode: the matching segments, sorted by extension, as one stream.
int merge_segments();
