// MD5 over sixteen strings at once for x86-64 with AVX-512 (F): chain i in
// lane i of four 512-bit registers, the steps of md5_steps.h done on all
// lanes with one instruction each. A single MD5 chain is one long line of
// dependent additions, so a scalar core idles most of each step; sixteen
// independent chains keep the vector unit busy instead. Each round loads
// the next block of every string, one string per register, and transposes
// the sixteen registers so that register w holds message word w of every
// string (faster than gathering the words: 4.4 against 3.1 GB/s over the
// sixteen strings on the EPYC). A string that has run out of blocks is
// masked off: its lane reads nothing and keeps its chain.
#if defined(__x86_64__)

// GCC 12's AVX-512 intrinsics that take no source for unused lanes start
// from a deliberately undefined value, which its own flow analysis then
// reports as uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include <immintrin.h>

#include <algorithm>
#include <utility>

#include "digest/dispatch.h"
#include "digest/md5_steps.h"

#define MD5_LANES_TARGET __attribute__((target("avx512f")))

namespace {

using namespace md5_steps;

// The round functions as three-input truth tables of (b, c, d).
template <int I>
constexpr int kRoundTable = I < 16 ? 0xCA   // b ? c : d
                          : I < 32 ? 0xE4   // d ? b : c
                          : I < 48 ? 0x96   // b ^ c ^ d
                                   : 0x39;  // c ^ (b | ~d)

constexpr __mmask16 kAllLanes = 0xFFFF;

template <int I>
[[gnu::always_inline]] MD5_LANES_TARGET inline void lanes_step(__m512i v[4], const __m512i words[16]) {
    constexpr int at = (4 - I % 4) % 4;
    __m512i& a = v[at];
    const __m512i b = v[(at + 1) % 4], c = v[(at + 2) % 4], d = v[(at + 3) % 4];
    a = _mm512_add_epi32(a, _mm512_add_epi32(words[message_word(I)], _mm512_set1_epi32(static_cast<int>(kSine[I]))));
    a = _mm512_add_epi32(a, _mm512_ternarylogic_epi32(b, c, d, kRoundTable<I>));
    a = _mm512_add_epi32(_mm512_rol_epi32(a, kRotation[I / 16][I % 4]), b);
}

template <int... I>
[[gnu::always_inline]] MD5_LANES_TARGET inline void lanes_steps(__m512i v[4], const __m512i words[16],
                                                               std::integer_sequence<int, I...>) {
    (lanes_step<I>(v, words), ...);
}

// Rows to columns: word j of register i goes to word i of register j. Four
// rounds of interleaving, at 32 bits, 64 bits, and twice at 128 bits.
[[gnu::always_inline]] MD5_LANES_TARGET inline void transpose(__m512i r[16]) {
    __m512i t[16];
    for (int i = 0; i < 16; i += 2) {
        t[i] = _mm512_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm512_unpackhi_epi32(r[i], r[i + 1]);
    }
    for (int i = 0; i < 16; i += 4) {
        r[i] = _mm512_unpacklo_epi64(t[i], t[i + 2]);
        r[i + 1] = _mm512_unpackhi_epi64(t[i], t[i + 2]);
        r[i + 2] = _mm512_unpacklo_epi64(t[i + 1], t[i + 3]);
        r[i + 3] = _mm512_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        t[i] = _mm512_shuffle_i32x4(r[i], r[i + 4], 0x88);
        t[i + 4] = _mm512_shuffle_i32x4(r[i], r[i + 4], 0xDD);
        t[i + 8] = _mm512_shuffle_i32x4(r[i + 8], r[i + 12], 0x88);
        t[i + 12] = _mm512_shuffle_i32x4(r[i + 8], r[i + 12], 0xDD);
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = _mm512_shuffle_i32x4(t[i], t[i + 8], 0x88);
        r[i + 8] = _mm512_shuffle_i32x4(t[i], t[i + 8], 0xDD);
        r[i + 4] = _mm512_shuffle_i32x4(t[i + 4], t[i + 12], 0x88);
        r[i + 12] = _mm512_shuffle_i32x4(t[i + 4], t[i + 12], 0xDD);
    }
}

}  // namespace

MD5_LANES_TARGET void md5_lanes_blocks_avx512(std::uint32_t chains[][4], const std::uint8_t* data, std::size_t stride,
                                              const std::uint32_t blocks[]) {
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i chain_word_at = _mm512_slli_epi32(lane, 2);  // chains[i][0], in 32-bit words
    auto* chain_words = reinterpret_cast<int*>(chains);
    __m512i state[4];
    for (int i = 0; i < 4; ++i) state[i] = _mm512_i32gather_epi32(chain_word_at, chain_words + i, 4);

    const __m512i counts = _mm512_loadu_si512(blocks);
    const std::uint32_t most = *std::max_element(blocks, blocks + kMd5Lanes);
    for (std::uint32_t k = 0; k < most; ++k, data += 64) {
        const __mmask16 live = _mm512_cmpgt_epu32_mask(counts, _mm512_set1_epi32(static_cast<int>(k)));
        __m512i words[16];
        for (int i = 0; i < 16; ++i) {
            const __mmask16 row = (live >> i) & 1 ? kAllLanes : 0;
            words[i] = _mm512_maskz_loadu_epi32(row, data + i * stride);
        }
        transpose(words);
        __m512i v[4] = {state[0], state[1], state[2], state[3]};
        lanes_steps(v, words, std::make_integer_sequence<int, 64>{});
        for (int i = 0; i < 4; ++i) state[i] = _mm512_mask_add_epi32(state[i], live, state[i], v[i]);
    }
    for (int i = 0; i < 4; ++i) _mm512_i32scatter_epi32(chain_words + i, chain_word_at, state[i], 4);
}

#endif
