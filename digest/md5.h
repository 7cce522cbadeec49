// MD5 (RFC 1321) and the two process-wide MD5 streams of a job.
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

void md5_init(Md5State& state);
void md5_update(Md5State& state, const void* data, std::size_t length);
void md5_final(Md5State& state);

// The whole stream of the current job, and the current segment (merge mode).
extern Md5State WholeMd5;
extern Md5State SegmentMd5;

void start_whole_md5();
void start_segment_md5();
Md5Text whole_md5_text();
Md5Text segment_md5_text();
Md5Text md5_text(const Md5State& state);
