// SHA-512 and SHA-384 (FIPS 180-2) on one state layout.
#pragma once

#include <cstddef>
#include <cstdint>

struct Sha512State {
    std::uint64_t chain[8] = {};
    std::uint64_t bits_low = 0;
    std::uint64_t bits_high = 0;
    std::uint8_t block[128] = {};
};

void sha384_reset(Sha512State& state);
void sha512_reset(Sha512State& state);
void sha512_update(Sha512State& state, const void* data, std::size_t length);
void sha512_pad(Sha512State& state);
void sha512_final(Sha512State& state, std::uint8_t digest[64]);
void sha384_final(Sha512State& state, std::uint8_t digest[48]);
// 128 (96) hex digits and a terminator into `text` (129 / 97 bytes). A null
// `text` writes nothing and discards the state.
void sha512_text(Sha512State& state, char* text);
void sha384_text(Sha512State& state, char* text);
// Compresses one 128-byte block into `state.chain`.
void sha512_block(Sha512State& state, const std::uint8_t block[128]);

// The round constants K of FIPS 180-2, for the kernels. The kernels and
// their choice are in dispatch.h.
extern const std::uint64_t kSha512RoundConstants[80];
