// The buffering shared by the block engines (MD5, SHA-1, SHA-256, SHA-512).
// Each engine keeps its own byte count and padding, as its algorithm defines
// them; this only decides which bytes go through the pending block and which
// the kernel reads where they lie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Adds `length` bytes at `data` to a stream whose `pending` bytes wait in
// `block`. The data first completes the pending block, then whole blocks go
// to `compress(blocks_at, count)` straight from the caller's memory (read,
// never written), and the tail is kept in `block` for the next call.
template <std::size_t kBlockSize, class Compress>
inline void add_to_blocks(std::uint8_t (&block)[kBlockSize], std::size_t pending, const std::uint8_t* data,
                          std::size_t length, Compress compress) {
    if (pending > 0) {
        const std::size_t free = kBlockSize - pending;
        if (length < free) {
            std::memcpy(block + pending, data, length);
            return;
        }
        std::memcpy(block + pending, data, free);
        compress(block, std::size_t{1});
        data += free;
        length -= free;
    }
    if (const std::size_t whole = length / kBlockSize; whole > 0) {
        compress(data, whole);
        data += whole * kBlockSize;
        length -= whole * kBlockSize;
    }
    if (length > 0) std::memcpy(block, data, length);
}
