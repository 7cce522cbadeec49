// SHA-1 compression on the x86 SHA extensions. The dispatcher only picks it
// when the CPU has SHA, SSSE3 and SSE4.1.
#if defined(__x86_64__)

#include <immintrin.h>

#include "digest/dispatch.h"

namespace {

// The SHA instructions keep A B C D in one register, A in the top lane, and
// E in the top lane of another. Four rounds run per instruction, so one block
// is twenty groups; group g uses message words 4g to 4g + 3 (the first in the
// top lane) and the round function of rounds 4g to 4g + 3.
struct Lanes {
    __m128i abcd;
    __m128i abcd_before;  // abcd as it was before the previous group
    __m128i e;            // E at the start of the block
    __m128i w[4];         // message words of groups g - 4 to g - 1, ring indexed by g
};

template <int G>
__attribute__((target("sha,ssse3,sse4.1"), always_inline)) inline void run_groups_from(Lanes& lanes) {
    if constexpr (G < 20) {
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
        run_groups_from<G + 1>(lanes);
    }
}

}  // namespace

__attribute__((target("sha,ssse3,sse4.1"))) void sha1_blocks_sha_ni(std::uint32_t chain[5], const std::uint8_t* data,
                                                                  std::size_t blocks) {
    // Reverses all sixteen bytes: big-endian words, first word in the top lane.
    const __m128i reverse_bytes = _mm_set_epi64x(0x0001020304050607, 0x08090A0B0C0D0E0F);
    Lanes lanes;
    lanes.abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chain)), 0x1B);
    lanes.e = _mm_set_epi32(static_cast<int>(chain[4]), 0, 0, 0);

    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abcd_start = lanes.abcd;
        const __m128i e_start = lanes.e;
        for (int i = 0; i < 4; ++i) {
            const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i));
            lanes.w[i] = _mm_shuffle_epi8(raw, reverse_bytes);
        }
        run_groups_from<0>(lanes);
        // E after eighty rounds is A of four rounds ago rotated, plus the old E.
        lanes.e = _mm_sha1nexte_epu32(lanes.abcd_before, e_start);
        lanes.abcd = _mm_add_epi32(lanes.abcd, abcd_start);
    }

    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), _mm_shuffle_epi32(lanes.abcd, 0x1B));
    chain[4] = static_cast<std::uint32_t>(_mm_extract_epi32(lanes.e, 3));
}

#endif
