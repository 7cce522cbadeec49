// SHA-256 on the x86 SHA extensions, one block in steps that a kernel can
// spread among other work: sha256_x86.cpp runs them back to back, and
// md5_joint_x86.cpp between MD5 steps (the class's shape is in sha_ni.h).
// Every function here carries the SHA_NI_TARGET attribute, and so must the
// kernels that call them.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "digest/sha256.h"
#include "digest/sha_ni.h"


namespace {

// The working variables as the round instruction wants them: {A, B, E, F}
// and {C, D, G, H}, the first letter in the top lane. A block is sixteen
// groups of four rounds.
class Sha256Lanes {
public:
    static constexpr int kGroups = 16;

    SHA_NI_TARGET explicit Sha256Lanes(const std::uint32_t chain[8]) {
        // chain as {A, B, C, D} and {E, F, G, H}, A in the bottom lane.
        const __m128i abcd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain));
        const __m128i efgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain + 4));
        const __m128i badc = _mm_shuffle_epi32(abcd, 0xb1);
        const __m128i hgfe = _mm_shuffle_epi32(efgh, 0x1b);
        abef_ = _mm_alignr_epi8(badc, hgfe, 8);
        cdgh_ = _mm_blend_epi16(hgfe, badc, 0xf0);
    }

    SHA_NI_TARGET void store(std::uint32_t chain[8]) const {
        const __m128i abef = _mm_shuffle_epi32(abef_, 0x1b);  // {A, B, E, F}, A at the bottom
        const __m128i ghcd = _mm_shuffle_epi32(cdgh_, 0xb1);  // {G, H, C, D}
        _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), _mm_blend_epi16(abef, ghcd, 0xf0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(chain + 4), _mm_alignr_epi8(ghcd, abef, 8));
    }

    // Loads the block's sixteen words, big-endian, for groups 0 to 3.
    SHA_NI_TARGET void begin(const std::uint8_t* block) {
        const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
        for (int i = 0; i < 4; ++i) {
            w_[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)), byte_swap);
        }
        abef_start_ = abef_;
        cdgh_start_ = cdgh_;
    }

    // Rounds 4g to 4g + 3. From group 4 on, their words come from those of
    // the four groups before, held oldest first from w_[g % 4] round the ring.
    template <int G>
    [[gnu::always_inline]] SHA_NI_TARGET void group() {
        __m128i& w = w_[G % 4];
        if constexpr (G >= 4) {
            const __m128i w1 = w_[(G + 1) % 4], w2 = w_[(G + 2) % 4], w3 = w_[(G + 3) % 4];
            const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(w, w1), _mm_alignr_epi8(w3, w2, 4));
            w = _mm_sha256msg2_epu32(partial, w3);
        }
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSha256RoundConstants + 4 * G));
        __m128i wk = _mm_add_epi32(w, k);
        cdgh_ = _mm_sha256rnds2_epu32(cdgh_, abef_, wk);
        wk = _mm_shuffle_epi32(wk, 0x0e);  // the upper two words for the next two rounds
        abef_ = _mm_sha256rnds2_epu32(abef_, cdgh_, wk);
    }

    // After the last group: adds the block's result to the chain.
    SHA_NI_TARGET void end() {
        abef_ = _mm_add_epi32(abef_, abef_start_);
        cdgh_ = _mm_add_epi32(cdgh_, cdgh_start_);
    }

private:
    __m128i abef_;
    __m128i cdgh_;
    __m128i abef_start_;  // the two as they were at the start of the block
    __m128i cdgh_start_;
    __m128i w_[4];        // message words of the last four groups, ring indexed by the group
};

}  // namespace
