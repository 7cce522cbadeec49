// The jobs' only access to the files they hash.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"

// The jobs read, and feed the engines, in chunks of at most this many bytes.
constexpr std::uint32_t kChunkSize = 65536;

// Tests stand a fault in front of the reads: called with the path of the
// input and the offset of the read about to be made; returning true makes
// that read fail (a test may also change the file there and return false).
// An open_input fault makes the open fail. A run of the program has none.
struct InputFaults {
    std::function<bool(const std::string& path)> fail_open;
    std::function<bool(const std::string& path, std::uint64_t offset)> fail_read;
};

// An open input, with the position its next read starts at.
struct Input {
    platform::InputFile file;
    std::string path;
    std::uint64_t offset = 0;
    std::optional<std::uint64_t> size_at_open;  // regular files and disk devices
    std::string failure;  // why the open or the last read failed, in the system's words
    std::function<bool(const std::string& path, std::uint64_t offset)> fail_read;  // from the InputFaults
    bool is_open() const { return file.is_open(); }
};

// Opens an existing file or directory for reading, behind `faults`;
// !is_open() on failure.
Input open_input(const std::string& path, const InputFaults& faults);

// A regular file read to its end whose size moved while it was read: the
// bytes read differ from its size at the open, or its size at the end does.
struct SizeChange {
    std::uint64_t at_open = 0;
    std::uint64_t at_end = 0;
    std::uint64_t read = 0;
};
// Asked after the last read, before the input is closed.
std::optional<SizeChange> size_change(const Input& input);

struct ChunkRead {
    std::uint32_t count = 0;  // bytes delivered; 0 at the end or on failure
    bool failed = false;      // the read failed: the data end here, early
};

// One read of up to `capacity` bytes from the current position.
ChunkRead read_chunk(Input& input, std::uint8_t* buffer, std::uint32_t capacity);
