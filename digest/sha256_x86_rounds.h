// SHA-256 on the x86 SHA extensions, one block in steps that a kernel can
// spread among other work: sha256_x86.cpp runs them back to back, and
// md5_pairs_x86.cpp between MD5 steps. Every function here needs SHA, SSSE3
// and SSE4.1 and carries that target attribute; so must the kernels that
// call them, and the dispatcher picks those only when the CPU has all three.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "digest/sha256.h"

#define SHA256_NI_TARGET __attribute__((target("sha,ssse3,sse4.1")))

namespace {

// The working variables as the round instruction wants them, {A, B, E, F}
// and {C, D, G, H} with the first letter in the top lane, as they were at the
// start of the block, and the message words of the last four groups of four
// rounds (a ring indexed by the group).
struct Sha256Lanes {
    __m128i abef;
    __m128i cdgh;
    __m128i abef_start;
    __m128i cdgh_start;
    __m128i w[4];
};

SHA256_NI_TARGET inline Sha256Lanes sha256_lanes_from(const std::uint32_t chain[8]) {
    // chain as {A, B, C, D} and {E, F, G, H}, A in the bottom lane.
    const __m128i abcd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain));
    const __m128i efgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain + 4));
    const __m128i badc = _mm_shuffle_epi32(abcd, 0xb1);
    const __m128i hgfe = _mm_shuffle_epi32(efgh, 0x1b);
    Sha256Lanes lanes;
    lanes.abef = _mm_alignr_epi8(badc, hgfe, 8);
    lanes.cdgh = _mm_blend_epi16(hgfe, badc, 0xf0);
    return lanes;
}

SHA256_NI_TARGET inline void sha256_store_lanes(const Sha256Lanes& lanes, std::uint32_t chain[8]) {
    const __m128i abef = _mm_shuffle_epi32(lanes.abef, 0x1b);  // {A, B, E, F}, A at the bottom
    const __m128i ghcd = _mm_shuffle_epi32(lanes.cdgh, 0xb1);  // {G, H, C, D}
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), _mm_blend_epi16(abef, ghcd, 0xf0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain + 4), _mm_alignr_epi8(ghcd, abef, 8));
}

SHA256_NI_TARGET inline __m128i sha256_load_words(const std::uint8_t* data) {
    const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), byte_swap);
}

// Loads the block's sixteen words, big-endian, for groups 0 to 3.
SHA256_NI_TARGET inline void sha256_begin_block(Sha256Lanes& lanes, const std::uint8_t* block) {
    for (int i = 0; i < 4; ++i) lanes.w[i] = sha256_load_words(block + 16 * i);
    lanes.abef_start = lanes.abef;
    lanes.cdgh_start = lanes.cdgh;
}

// Rounds 4g to 4g + 3. From group 4 on, their words come from those of the
// four groups before, held oldest first from w[g % 4] round the ring.
template <int G>
[[gnu::always_inline]] SHA256_NI_TARGET inline void sha256_group(Sha256Lanes& lanes) {
    __m128i& w = lanes.w[G % 4];
    if constexpr (G >= 4) {
        const __m128i w1 = lanes.w[(G + 1) % 4], w2 = lanes.w[(G + 2) % 4], w3 = lanes.w[(G + 3) % 4];
        const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(w, w1), _mm_alignr_epi8(w3, w2, 4));
        w = _mm_sha256msg2_epu32(partial, w3);
    }
    const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSha256RoundConstants + 4 * G));
    __m128i wk = _mm_add_epi32(w, k);
    lanes.cdgh = _mm_sha256rnds2_epu32(lanes.cdgh, lanes.abef, wk);
    wk = _mm_shuffle_epi32(wk, 0x0e);  // the upper two words for the next two rounds
    lanes.abef = _mm_sha256rnds2_epu32(lanes.abef, lanes.cdgh, wk);
}

// After group 15: adds the block's result to the chain.
SHA256_NI_TARGET inline void sha256_end_block(Sha256Lanes& lanes) {
    lanes.abef = _mm_add_epi32(lanes.abef, lanes.abef_start);
    lanes.cdgh = _mm_add_epi32(lanes.cdgh, lanes.cdgh_start);
}

}  // namespace
