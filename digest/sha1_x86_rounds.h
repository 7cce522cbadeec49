// SHA-1 on the x86 SHA extensions, one block in steps that a kernel can
// spread among other work: sha1_x86.cpp runs them back to back, and
// md5_pairs_x86.cpp between MD5 steps. Every function here needs SHA, SSSE3
// and SSE4.1 and carries that target attribute; so must the kernels that
// call them, and the dispatcher picks those only when the CPU has all three.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#define SHA1_NI_TARGET __attribute__((target("sha,ssse3,sse4.1")))

namespace {

// The SHA instructions keep A B C D in one register, A in the top lane, and
// E in the top lane of another. Four rounds run per instruction, so one block
// is twenty groups; group g uses message words 4g to 4g + 3 (the first in the
// top lane) and the round function of rounds 4g to 4g + 3.
struct Sha1Lanes {
    __m128i abcd;
    __m128i abcd_before;  // abcd as it was before the previous group
    __m128i abcd_start;   // abcd at the start of the block
    __m128i e;            // E at the start of the block
    __m128i w[4];         // message words of groups g - 4 to g - 1, ring indexed by g
};

SHA1_NI_TARGET inline Sha1Lanes sha1_lanes_from(const std::uint32_t chain[5]) {
    Sha1Lanes lanes;
    lanes.abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chain)), 0x1B);
    lanes.e = _mm_set_epi32(static_cast<int>(chain[4]), 0, 0, 0);
    return lanes;
}

SHA1_NI_TARGET inline void sha1_store_lanes(const Sha1Lanes& lanes, std::uint32_t chain[5]) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), _mm_shuffle_epi32(lanes.abcd, 0x1B));
    chain[4] = static_cast<std::uint32_t>(_mm_extract_epi32(lanes.e, 3));
}

// Loads the block's sixteen words, big-endian, for groups 0 to 3.
SHA1_NI_TARGET inline void sha1_begin_block(Sha1Lanes& lanes, const std::uint8_t* block) {
    // Reverses all sixteen bytes: big-endian words, first word in the top lane.
    const __m128i reverse_bytes = _mm_set_epi64x(0x0001020304050607, 0x08090A0B0C0D0E0F);
    for (int i = 0; i < 4; ++i) {
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        lanes.w[i] = _mm_shuffle_epi8(raw, reverse_bytes);
    }
    lanes.abcd_start = lanes.abcd;
}

template <int G>
[[gnu::always_inline]] SHA1_NI_TARGET inline void sha1_group(Sha1Lanes& lanes) {
    __m128i& w = lanes.w[G % 4];
    if constexpr (G >= 4) {
        // Words 4g.. from the words of groups g - 4, g - 3, g - 2 and g - 1.
        const __m128i mixed = _mm_sha1msg1_epu32(w, lanes.w[(G + 1) % 4]);
        w = _mm_sha1msg2_epu32(_mm_xor_si128(mixed, lanes.w[(G + 2) % 4]), lanes.w[(G + 3) % 4]);
    }
    // The E of this group is A of four rounds ago rotated, which
    // sha1nexte derives from abcd_before; the first group takes it as given.
    const __m128i e_and_words = G == 0 ? _mm_add_epi32(lanes.e, w) : _mm_sha1nexte_epu32(lanes.abcd_before, w);
    lanes.abcd_before = lanes.abcd;
    lanes.abcd = _mm_sha1rnds4_epu32(lanes.abcd, e_and_words, G / 5);
}

// After group 19: adds the block's result to the chain.
SHA1_NI_TARGET inline void sha1_end_block(Sha1Lanes& lanes) {
    // E after eighty rounds is A of four rounds ago rotated, plus the old E.
    lanes.e = _mm_sha1nexte_epu32(lanes.abcd_before, lanes.e);
    lanes.abcd = _mm_add_epi32(lanes.abcd, lanes.abcd_start);
}

}  // namespace
