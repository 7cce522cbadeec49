// MD5 (RFC 1321).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct Md5State {
    std::uint32_t bits_low = 0;   // message bits so far, modulo 2^64
    std::uint32_t bits_high = 0;
    std::uint32_t chain[4] = {};
    std::uint8_t block[64] = {};  // (bits_low / 8) % 64 pending bytes
    std::uint8_t digest[16] = {}; // zero until md5_final
};

// 32 upper-case hex digits and a terminator.
using Md5Text = std::array<char, 33>;

// Starts a stream; `digest` stays as it is until md5_final.
void md5_init(Md5State& state);
void md5_update(Md5State& state, const void* data, std::size_t length);
// Pads, compresses the last block or two and writes `state.digest`.
void md5_final(Md5State& state);
Md5Text md5_text(const Md5State& state);
