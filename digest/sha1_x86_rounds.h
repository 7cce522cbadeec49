// SHA-1 on the x86 SHA extensions, one block in steps that a kernel can
// spread among other work: sha1_x86.cpp runs them back to back, and
// md5_joint_x86.cpp between MD5 steps (the class's shape is in sha_ni.h).
// Every function here carries the SHA_NI_TARGET attribute, and so must the
// kernels that call them.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "digest/sha_ni.h"

namespace {

// The SHA instructions keep A B C D in one register, A in the top lane, and
// E in the top lane of another. Four rounds run per instruction, so one block
// is twenty groups; group g uses message words 4g to 4g + 3 (the first in the
// top lane) and the round function of rounds 4g to 4g + 3.
class Sha1Lanes {
public:
    static constexpr int kGroups = 20;

    SHA_NI_TARGET explicit Sha1Lanes(const std::uint32_t chain[5])
        : abcd_(_mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chain)), 0x1B)),
          e_(_mm_set_epi32(static_cast<int>(chain[4]), 0, 0, 0)) {}

    SHA_NI_TARGET void store(std::uint32_t chain[5]) const {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), _mm_shuffle_epi32(abcd_, 0x1B));
        chain[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e_, 3));
    }

    // Loads the block's sixteen words, big-endian, for groups 0 to 3.
    SHA_NI_TARGET void begin(const std::uint8_t* block) {
        // Reverses all sixteen bytes: big-endian words, first word in the top lane.
        const __m128i reverse_bytes = _mm_set_epi64x(0x0001020304050607, 0x08090A0B0C0D0E0F);
        for (int i = 0; i < 4; ++i) {
            const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
            w_[i] = _mm_shuffle_epi8(raw, reverse_bytes);
        }
        abcd_start_ = abcd_;
    }

    template <int G>
    [[gnu::always_inline]] SHA_NI_TARGET void group() {
        __m128i& w = w_[G % 4];
        if constexpr (G >= 4) {
            // Words 4g.. from the words of groups g - 4, g - 3, g - 2 and g - 1.
            const __m128i mixed = _mm_sha1msg1_epu32(w, w_[(G + 1) % 4]);
            w = _mm_sha1msg2_epu32(_mm_xor_si128(mixed, w_[(G + 2) % 4]), w_[(G + 3) % 4]);
        }
        // The E of this group is A of four rounds ago rotated, which
        // sha1nexte derives from abcd_before_; the first group takes it as given.
        const __m128i e_and_words = G == 0 ? _mm_add_epi32(e_, w) : _mm_sha1nexte_epu32(abcd_before_, w);
        abcd_before_ = abcd_;
        abcd_ = _mm_sha1rnds4_epu32(abcd_, e_and_words, G / 5);
    }

    // After the last group: adds the block's result to the chain.
    SHA_NI_TARGET void end() {
        // E after eighty rounds is A of four rounds ago rotated, plus the old E.
        e_ = _mm_sha1nexte_epu32(abcd_before_, e_);
        abcd_ = _mm_add_epi32(abcd_, abcd_start_);
    }

private:
    __m128i abcd_;
    __m128i e_;            // E at the start of the block
    __m128i abcd_start_;   // abcd at the start of the block
    __m128i abcd_before_;  // abcd as it was before the previous group
    __m128i w_[4];         // message words of groups g - 4 to g - 1, ring indexed by g
};

}  // namespace
