// SHA-512 block kernels for x86-64: the message schedule in vector
// registers, the rounds in scalar registers with BMI rotates. Only the
// functions marked with a target attribute use these instructions.
#if defined(__x86_64__) && !defined(SEGMATCH_PORTABLE_ONLY)

#include "digest/sha512.h"

#include <immintrin.h>

#include <bit>

#define SHA512_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2")))

namespace {

constexpr std::uint64_t kRoundConstants[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

// Two blocks are scheduled side by side: the low 128-bit lane of a vector
// holds two consecutive words of the first block's schedule, the high lane
// the same two words of the second block's. Step s (0 to 39) yields words
// 2s and 2s + 1 of both blocks.
constexpr int kSteps = 40;

// W + K of two blocks in step order: words 2s and 2s + 1 of block j sit at
// [4s + 2j] and [4s + 2j + 1]. `k` holds K in the same layout at a fixed
// distance from `wk`, so that one pointer reaches both.
struct ScheduleArea {
    alignas(32) std::uint64_t wk[4 * kSteps];
    alignas(32) std::uint64_t k[4 * kSteps];
};

// The last sixteen schedule words of the two blocks being scheduled, oldest
// first, and where the next step's W + K goes.
struct ScheduleRing {
    __m256i w[8];
    std::uint64_t* out;
};

SHA512_AVX2_TARGET inline __m256i rotr_words(__m256i x, int n) {
    return _mm256_or_si256(_mm256_srli_epi64(x, n), _mm256_slli_epi64(x, 64 - n));
}

SHA512_AVX2_TARGET inline __m256i small_sigma0_words(__m256i x) {
    return _mm256_xor_si256(_mm256_xor_si256(rotr_words(x, 1), rotr_words(x, 8)), _mm256_srli_epi64(x, 7));
}

SHA512_AVX2_TARGET inline __m256i small_sigma1_words(__m256i x) {
    return _mm256_xor_si256(_mm256_xor_si256(rotr_words(x, 19), rotr_words(x, 61)), _mm256_srli_epi64(x, 6));
}

SHA512_AVX2_TARGET inline void store_step(std::uint64_t* out, __m256i w) {
    const __m256i k = _mm256_load_si256(reinterpret_cast<const __m256i*>(out + 4 * kSteps));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out), _mm256_add_epi64(w, k));
}

// Steps 0 to 7: the sixteen message words of each block, made big-endian.
// A single block is scheduled in both lanes.
SHA512_AVX2_TARGET inline void start_schedule(ScheduleRing& ring, const std::uint8_t* first,
                                              const std::uint8_t* second, ScheduleArea& area) {
    const __m256i byte_swap = _mm256_set_epi64x(0x08090a0b0c0d0e0fLL, 0x0001020304050607LL,
                                                0x08090a0b0c0d0e0fLL, 0x0001020304050607LL);
    for (int s = 0; s < 8; ++s) {
        const __m256i words = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(second + 16 * s),
                                                  reinterpret_cast<const __m128i*>(first + 16 * s));
        ring.w[s] = _mm256_shuffle_epi8(words, byte_swap);
        store_step(area.wk + 4 * s, ring.w[s]);
    }
    ring.out = area.wk + 4 * 8;
}

// One step from 8 on: W[t], W[t+1] from W[t-16..t-1].
SHA512_AVX2_TARGET inline void advance_schedule(ScheduleRing& ring) {
    const __m256i w15 = _mm256_alignr_epi8(ring.w[1], ring.w[0], 8);
    const __m256i w7 = _mm256_alignr_epi8(ring.w[5], ring.w[4], 8);
    const __m256i next = _mm256_add_epi64(_mm256_add_epi64(ring.w[0], small_sigma0_words(w15)),
                                          _mm256_add_epi64(w7, small_sigma1_words(ring.w[7])));
    for (int i = 0; i < 7; ++i) ring.w[i] = ring.w[i + 1];
    ring.w[7] = next;
    store_step(ring.out, next);
    ring.out += 4;
}

// ---- Rounds ----------------------------------------------------------------

SHA512_AVX2_TARGET inline std::uint64_t big_sigma0(std::uint64_t x) {
    return std::rotr(x, 28) ^ std::rotr(x, 34) ^ std::rotr(x, 39);
}
SHA512_AVX2_TARGET inline std::uint64_t big_sigma1(std::uint64_t x) {
    return std::rotr(x, 14) ^ std::rotr(x, 18) ^ std::rotr(x, 41);
}

// One round with the variables named by position (the caller rotates the
// names). `b_xor_c` carries b ^ c from round to round: it is the previous
// round's a ^ b, which spares one operation of the majority function. The
// two halves of the choice function are disjoint, so they are added.
SHA512_AVX2_TARGET inline void one_round(std::uint64_t a, std::uint64_t b, std::uint64_t& d, std::uint64_t e,
                                         std::uint64_t f, std::uint64_t g, std::uint64_t& h,
                                         std::uint64_t& b_xor_c, std::uint64_t wk) {
    const std::uint64_t t1 = h + wk + (e & f) + (~e & g) + big_sigma1(e);
    d += t1;
    const std::uint64_t a_xor_b = a ^ b;
    const std::uint64_t majority = (a_xor_b & b_xor_c) ^ b;
    b_xor_c = a_xor_b;
    h = t1 + majority + big_sigma0(a);
}

// The eighty rounds of one block whose W + K lie in a schedule area from
// `wk` on. With kScheduling, each group of eight rounds but the last two
// also takes two steps of the next blocks' schedule, which the vector units
// compute while the scalar units run the rounds.
template <bool kScheduling>
SHA512_AVX2_TARGET inline void run_rounds(std::uint64_t chain[8], const std::uint64_t* wk, ScheduleRing& ring) {
    std::uint64_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];
    std::uint64_t e = chain[4], f = chain[5], g = chain[6], h = chain[7];
    std::uint64_t b_xor_c = b ^ c;
#pragma GCC unroll 10
    for (int t = 0; t < 80; t += 8) {
        const std::uint64_t* p = wk + 2 * t;
        one_round(a, b, d, e, f, g, h, b_xor_c, p[0]);
        one_round(h, a, c, d, e, f, g, b_xor_c, p[1]);
        one_round(g, h, b, c, d, e, f, b_xor_c, p[4]);
        one_round(f, g, a, b, c, d, e, b_xor_c, p[5]);
        one_round(e, f, h, a, b, c, d, b_xor_c, p[8]);
        one_round(d, e, g, h, a, b, c, b_xor_c, p[9]);
        one_round(c, d, f, g, h, a, b, b_xor_c, p[12]);
        one_round(b, c, e, f, g, h, a, b_xor_c, p[13]);
        if (kScheduling && t < 64) {
            advance_schedule(ring);
            advance_schedule(ring);
        }
    }
    chain[0] += a;
    chain[1] += b;
    chain[2] += c;
    chain[3] += d;
    chain[4] += e;
    chain[5] += f;
    chain[6] += g;
    chain[7] += h;
}

}  // namespace

// Blocks go in pairs. The schedule of the first pair is computed on its
// own; from then on each pair's schedule is computed during the rounds of
// the pair before it.
SHA512_AVX2_TARGET void sha512_blocks_avx2(std::uint64_t chain[8], const std::uint8_t* data, std::size_t blocks) {
    if (blocks == 0) return;
    ScheduleArea areas[2];
    for (ScheduleArea& area : areas) {
        for (int s = 0; s < kSteps; ++s) {
            for (int lane = 0; lane < 4; ++lane) area.k[4 * s + lane] = kRoundConstants[2 * s + lane % 2];
        }
    }
    ScheduleRing ring;
    std::size_t count = blocks < 2 ? blocks : 2;
    start_schedule(ring, data, data + 128 * (count - 1), areas[0]);
    for (int s = 8; s < kSteps; ++s) advance_schedule(ring);
    int current = 0;
    for (;;) {
        data += 128 * count;
        blocks -= count;
        if (blocks == 0) break;
        const std::size_t next = blocks < 2 ? blocks : 2;
        start_schedule(ring, data, data + 128 * (next - 1), areas[1 - current]);
        run_rounds<true>(chain, areas[current].wk, ring);
        run_rounds<true>(chain, areas[current].wk + 2, ring);
        count = next;
        current = 1 - current;
    }
    for (std::size_t j = 0; j < count; ++j) run_rounds<false>(chain, areas[current].wk + 2 * j, ring);
}

bool sha512_avx2_supported() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}

#endif
