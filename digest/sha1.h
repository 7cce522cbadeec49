// SHA-1 (FIPS 180-1).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct Sha1State {
    std::uint32_t chain[5] = {};
    std::uint32_t bits_low = 0;
    std::uint32_t bits_high = 0;
    std::uint8_t block[64] = {};
};

using Sha1DigestBytes = std::array<std::uint8_t, 20>;

void sha1_init(Sha1State& state);
// Reads the caller's bytes only; they are never written.
void sha1_update(Sha1State& state, const void* data, std::size_t length);
// Writes the digest, then clears the whole state to zero.
void sha1_final(std::uint8_t digest[20], Sha1State& state);
