// CRC-32 by carry-less multiplication: the stream is kept as a few 128-bit
// lanes, and each lane is moved forward past the data that follows it by
// multiplying with a power of x modulo the polynomial, then xored into that
// data. At the end the lanes are folded into one 128-bit value, which has the
// same remainder as everything before it and so is finished as an ordinary
// sixteen-byte message by the table kernel, together with any tail.
//
// Bit order: a lane holds sixteen stream bytes as loaded (little-endian), so
// bit i of the lane is the coefficient of x^(127 - i); the low 64 bits are
// the older, higher-degree half.
#if defined(__x86_64__)

#include <immintrin.h>

#include "digest/dispatch.h"

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320;  // reflected 0x04C11DB7

// x^n modulo the polynomial, reflected: the coefficient of x^i is bit 31 - i.
constexpr std::uint32_t x_power_mod(unsigned n) {
    std::uint32_t r = 0x80000000;  // x^0
    for (unsigned i = 0; i < n; ++i) r = (r & 1) ? (r >> 1) ^ kPolynomial : r >> 1;
    return r;
}

// Multiplier for a 64-bit half whose product must move `n` bits forward,
// counted from the low end of the 128-bit lane it lands in. Shifting the
// reflected remainder left by one makes the coefficient of x^i land on bit
// 32 - i, which lines the 96-bit product up with the lane's bit order.
constexpr long long fold_multiplier(unsigned n) {
    return static_cast<long long>(std::uint64_t{x_power_mod(n)} << 1);
}

// Multipliers that move a lane `bits` forward: its high-degree half (low 64
// bits) carries an extra x^64 against its low-degree half.
struct FoldDistance {
    long long low_half;   // for bits 0-63 of the lane
    long long high_half;  // for bits 64-127
};

constexpr FoldDistance fold_distance(unsigned bits) {
    return {fold_multiplier(bits + 32), fold_multiplier(bits - 32)};
}

__attribute__((target("pclmul"))) inline __m128i multipliers_128(FoldDistance d) {
    return _mm_set_epi64x(d.high_half, d.low_half);
}

// `lane` moved forward by the distance in `k`, xored into `next`.
__attribute__((target("pclmul"))) inline __m128i fold_128(__m128i lane, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("pclmul"))) inline __m128i load_128(const std::uint8_t* data) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
}

// Folds the remaining whole sixteen-byte runs into `lane`, then finishes the
// lane and the last few bytes with the table kernel.
__attribute__((target("pclmul"))) std::uint32_t finish_lane(__m128i lane, const std::uint8_t* data, std::size_t length) {
    const __m128i k128 = multipliers_128(fold_distance(128));
    for (; length >= 16; length -= 16, data += 16) lane = fold_128(lane, k128, load_128(data));
    alignas(16) std::uint8_t bytes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), lane);
    return crc32_portable(crc32_portable(0, bytes, 16), data, length);
}

}  // namespace

__attribute__((target("pclmul"))) std::uint32_t crc32_pclmul(std::uint32_t value, const std::uint8_t* data,
                                                             std::size_t length) {
    if (length < 64) return crc32_portable(value, data, length);

    // The running value folds in by being xored over the first four bytes.
    __m128i x0 = _mm_xor_si128(load_128(data), _mm_cvtsi32_si128(static_cast<int>(value)));
    __m128i x1 = load_128(data + 16);
    __m128i x2 = load_128(data + 32);
    __m128i x3 = load_128(data + 48);
    data += 64;
    length -= 64;

    const __m128i k512 = multipliers_128(fold_distance(512));
    for (; length >= 64; length -= 64, data += 64) {
        x0 = fold_128(x0, k512, load_128(data));
        x1 = fold_128(x1, k512, load_128(data + 16));
        x2 = fold_128(x2, k512, load_128(data + 32));
        x3 = fold_128(x3, k512, load_128(data + 48));
    }

    const __m128i k128 = multipliers_128(fold_distance(128));
    __m128i lane = fold_128(x0, k128, x1);
    lane = fold_128(lane, k128, x2);
    lane = fold_128(lane, k128, x3);
    return finish_lane(lane, data, length);
}

// ---- 256-bit lanes pairs (VPCLMULQDQ with AVX2) -----------------------------

namespace {

__attribute__((target("pclmul,avx2,vpclmulqdq"))) inline __m256i multipliers_256(FoldDistance d) {
    return _mm256_set_epi64x(d.high_half, d.low_half, d.high_half, d.low_half);
}

__attribute__((target("pclmul,avx2,vpclmulqdq"))) inline __m256i fold_256(__m256i lanes, __m256i k, __m256i next) {
    const __m256i low = _mm256_clmulepi64_epi128(lanes, k, 0x00);
    const __m256i high = _mm256_clmulepi64_epi128(lanes, k, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(low, high), next);
}

__attribute__((target("pclmul,avx2,vpclmulqdq"))) inline __m256i load_256(const std::uint8_t* data) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
}

}  // namespace

__attribute__((target("pclmul,avx2,vpclmulqdq"))) std::uint32_t crc32_vpclmul_avx2(std::uint32_t value,
                                                                                   const std::uint8_t* data,
                                                                                   std::size_t length) {
    if (length < 256) return crc32_pclmul(value, data, length);

    __m256i y0 = _mm256_xor_si256(load_256(data), _mm256_setr_epi32(static_cast<int>(value), 0, 0, 0, 0, 0, 0, 0));
    __m256i y1 = load_256(data + 32);
    __m256i y2 = load_256(data + 64);
    __m256i y3 = load_256(data + 96);
    data += 128;
    length -= 128;

    const __m256i k1024 = multipliers_256(fold_distance(1024));
    for (; length >= 128; length -= 128, data += 128) {
        y0 = fold_256(y0, k1024, load_256(data));
        y1 = fold_256(y1, k1024, load_256(data + 32));
        y2 = fold_256(y2, k1024, load_256(data + 64));
        y3 = fold_256(y3, k1024, load_256(data + 96));
    }

    const __m256i k256 = multipliers_256(fold_distance(256));
    __m256i lanes = fold_256(y0, k256, y1);
    lanes = fold_256(lanes, k256, y2);
    lanes = fold_256(lanes, k256, y3);
    const __m128i lane = fold_128(_mm256_castsi256_si128(lanes), multipliers_128(fold_distance(128)),
                                  _mm256_extracti128_si256(lanes, 1));
    return finish_lane(lane, data, length);
}

// ---- 512-bit lane quads (VPCLMULQDQ with AVX-512) ---------------------------

namespace {

#define SEGMATCH_AVX512_CRC "pclmul,avx2,vpclmulqdq,avx512f,avx512bw,avx512vl"

__attribute__((target(SEGMATCH_AVX512_CRC))) inline __m512i multipliers_512(FoldDistance d) {
    return _mm512_set_epi64(d.high_half, d.low_half, d.high_half, d.low_half, d.high_half, d.low_half, d.high_half,
                            d.low_half);
}

__attribute__((target(SEGMATCH_AVX512_CRC))) inline __m512i fold_512(__m512i lanes, __m512i k, __m512i next) {
    const __m512i low = _mm512_clmulepi64_epi128(lanes, k, 0x00);
    const __m512i high = _mm512_clmulepi64_epi128(lanes, k, 0x11);
    return _mm512_ternarylogic_epi64(low, high, next, 0x96);  // three-way xor
}

__attribute__((target(SEGMATCH_AVX512_CRC))) inline __m512i load_512(const std::uint8_t* data) {
    return _mm512_loadu_si512(data);
}

}  // namespace

__attribute__((target(SEGMATCH_AVX512_CRC))) std::uint32_t crc32_vpclmul_avx512(std::uint32_t value,
                                                                              const std::uint8_t* data,
                                                                              std::size_t length) {
    if (length < 512) return crc32_vpclmul_avx2(value, data, length);

    __m512i z0 = _mm512_xor_si512(load_512(data), _mm512_maskz_set1_epi32(1, static_cast<int>(value)));
    __m512i z1 = load_512(data + 64);
    __m512i z2 = load_512(data + 128);
    __m512i z3 = load_512(data + 192);
    data += 256;
    length -= 256;

    const __m512i k2048 = multipliers_512(fold_distance(2048));
    for (; length >= 256; length -= 256, data += 256) {
        z0 = fold_512(z0, k2048, load_512(data));
        z1 = fold_512(z1, k2048, load_512(data + 64));
        z2 = fold_512(z2, k2048, load_512(data + 128));
        z3 = fold_512(z3, k2048, load_512(data + 192));
    }

    const __m512i k512 = multipliers_512(fold_distance(512));
    __m512i lanes = fold_512(z0, k512, z1);
    lanes = fold_512(lanes, k512, z2);
    lanes = fold_512(lanes, k512, z3);
    for (; length >= 64; length -= 64, data += 64) lanes = fold_512(lanes, k512, load_512(data));

    // (The zero-masked extract: the plain one trips a bogus uninitialised warning in GCC 12.)
    const __m128i k128 = multipliers_128(fold_distance(128));
    __m128i lane = fold_128(_mm512_maskz_extracti32x4_epi32(0xF, lanes, 0), k128, _mm512_maskz_extracti32x4_epi32(0xF, lanes, 1));
    lane = fold_128(lane, k128, _mm512_maskz_extracti32x4_epi32(0xF, lanes, 2));
    lane = fold_128(lane, k128, _mm512_maskz_extracti32x4_epi32(0xF, lanes, 3));
    return finish_lane(lane, data, length);
}

#undef SEGMATCH_AVX512_CRC

#endif
