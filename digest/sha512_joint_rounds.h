// Two SHA-512-family chains (SHA-384 and SHA-512 of one stream) over the
// same 128-byte blocks. The message schedule depends on the block alone, so
// it is computed once for both; the rounds of the two chains interleave, so
// that one core runs them side by side. Shared by the joint kernels in
// sha512_joint.cpp (portable) and sha512_joint_x86_avx512.cpp, each of
// which defines SHA512_JOINT_TARGET (empty, or its target attribute, given
// to every function here) before including this.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "digest/sha512.h"

namespace {

SHA512_JOINT_TARGET inline std::uint64_t load_be64(const std::uint8_t* p) {
    return std::uint64_t{p[0]} << 56 | std::uint64_t{p[1]} << 48 | std::uint64_t{p[2]} << 40 |
           std::uint64_t{p[3]} << 32 | std::uint64_t{p[4]} << 24 | std::uint64_t{p[5]} << 16 |
           std::uint64_t{p[6]} << 8 | p[7];
}

SHA512_JOINT_TARGET inline std::uint64_t small_sigma0(std::uint64_t x) {
    return std::rotr(x, 1) ^ std::rotr(x, 8) ^ (x >> 7);
}

SHA512_JOINT_TARGET inline std::uint64_t small_sigma1(std::uint64_t x) {
    return std::rotr(x, 19) ^ std::rotr(x, 61) ^ (x >> 6);
}

// W + K of all eighty rounds of the block, computed before the rounds: two
// chains' working variables fill the registers, so the rounds take their
// words from memory.
SHA512_JOINT_TARGET inline void block_schedule(const std::uint8_t* block, std::uint64_t wk[80]) {
    std::uint64_t w[80];
    for (int t = 0; t < 16; ++t) w[t] = load_be64(block + 8 * t);
    for (int t = 16; t < 80; ++t) w[t] = small_sigma1(w[t - 2]) + w[t - 7] + small_sigma0(w[t - 15]) + w[t - 16];
    for (int t = 0; t < 80; ++t) wk[t] = w[t] + kSha512RoundConstants[t];
}

// Round R of one chain with the working variables named by position in v:
// the round writes the ones that play d and h, and the names move on by one
// place a round instead of the values. `b_xor_c` carries b ^ c from round to
// round: it is the previous round's a ^ b, which spares one operation of the
// majority function. The two halves of the choice function never share a
// bit, so they are added.
template <int R>
[[gnu::always_inline]] SHA512_JOINT_TARGET inline void scalar_round(std::uint64_t v[8], std::uint64_t& b_xor_c,
                                                                    std::uint64_t wk) {
    constexpr int at = (8 - R % 8) % 8;
    const std::uint64_t a = v[at], b = v[(at + 1) % 8], e = v[(at + 4) % 8], f = v[(at + 5) % 8],
                        g = v[(at + 6) % 8];
    std::uint64_t& d = v[(at + 3) % 8];
    std::uint64_t& h = v[(at + 7) % 8];
    const std::uint64_t big_sigma1 = std::rotr(e, 14) ^ std::rotr(e, 18) ^ std::rotr(e, 41);
    const std::uint64_t t1 = h + wk + (e & f) + (~e & g) + big_sigma1;
    d += t1;
    const std::uint64_t a_xor_b = a ^ b;
    const std::uint64_t majority = (a_xor_b & b_xor_c) ^ b;
    b_xor_c = a_xor_b;
    h = t1 + majority + (std::rotr(a, 28) ^ std::rotr(a, 34) ^ std::rotr(a, 39));
}

// Working variables of both chains.
struct JointScalar {
    std::uint64_t v[2][8];
    std::uint64_t b_xor_c[2];

    template <int R>
    [[gnu::always_inline]] SHA512_JOINT_TARGET void round(std::uint64_t wk) {
        scalar_round<R>(v[0], b_xor_c[0], wk);
        scalar_round<R>(v[1], b_xor_c[1], wk);
    }
};

template <class Joint, int... R>
[[gnu::always_inline]] SHA512_JOINT_TARGET inline void eight_rounds(Joint& joint, const std::uint64_t* wk,
                                                                    std::integer_sequence<int, R...>) {
    (joint.template round<R>(wk[R]), ...);
}

// All eighty rounds of one block, on a joint type with round<R>(wk): ten
// times the same eight rounds, after which the names are back in place.
template <class Joint>
[[gnu::always_inline]] SHA512_JOINT_TARGET inline void joint_rounds(Joint& joint, const std::uint64_t wk[80]) {
    for (int t = 0; t < 80; t += 8) eight_rounds(joint, wk + t, std::make_integer_sequence<int, 8>{});
}

SHA512_JOINT_TARGET inline void joint_scalar_blocks(std::uint64_t first[8], std::uint64_t second[8],
                                                    const std::uint8_t* data, std::size_t blocks) {
    for (; blocks > 0; --blocks, data += 128) {
        JointScalar joint;
        for (int i = 0; i < 8; ++i) {
            joint.v[0][i] = first[i];
            joint.v[1][i] = second[i];
        }
        joint.b_xor_c[0] = first[1] ^ first[2];
        joint.b_xor_c[1] = second[1] ^ second[2];
        std::uint64_t wk[80];
        block_schedule(data, wk);
        joint_rounds(joint, wk);
        for (int i = 0; i < 8; ++i) {
            first[i] += joint.v[0][i];
            second[i] += joint.v[1][i];
        }
    }
}

}  // namespace
