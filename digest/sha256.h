// SHA-256 (FIPS 180-2).
#pragma once

#include <cstddef>
#include <cstdint>

struct Sha256State {
    std::uint32_t chain[8] = {};
    std::uint64_t bits = 0;
    std::uint8_t block[64] = {};
};

void sha256_reset(Sha256State& state);
void sha256_update(Sha256State& state, const void* data, std::size_t length);
void sha256_final(Sha256State& state, std::uint8_t digest[32]);
// 64 hex digits and a terminator into `text` (65 bytes). A null `text`
// writes nothing and discards the state.
void sha256_text(Sha256State& state, char* text);
// Compresses one 64-byte block into `state.chain`.
void sha256_block(Sha256State& state, const std::uint8_t block[64]);

// The round constants K of FIPS 180-2, for the kernels. The kernels and
// their choice are in dispatch.h.
extern const std::uint32_t kSha256RoundConstants[64];
