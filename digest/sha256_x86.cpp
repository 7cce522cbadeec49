// SHA-256 block kernel on the x86 SHA extensions. Only the functions marked
// with a target attribute use them; the file is otherwise plain x86-64.
#if defined(__x86_64__) && !defined(SEGMATCH_PORTABLE_ONLY)

#include "digest/sha256.h"

#include <cpuid.h>
#include <immintrin.h>

#define SHA256_TARGET __attribute__((target("sha,ssse3,sse4.1")))

namespace {

// The two halves of the working variables as the round instruction wants
// them: {A, B, E, F} and {C, D, G, H}, first letter in the top lane.
struct Halves {
    __m128i abef;
    __m128i cdgh;
};

// Four rounds with message words w[t..t+3] of round group `group`.
SHA256_TARGET inline void four_rounds(Halves& s, __m128i w, int group) {
    const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSha256RoundConstants + 4 * group));
    __m128i wk = _mm_add_epi32(w, k);
    s.cdgh = _mm_sha256rnds2_epu32(s.cdgh, s.abef, wk);
    wk = _mm_shuffle_epi32(wk, 0x0e);  // the upper two words for the next two rounds
    s.abef = _mm_sha256rnds2_epu32(s.abef, s.cdgh, wk);
}

// w[t..t+3] from w[t-16..t-1] held in four registers, oldest first.
SHA256_TARGET inline __m128i next_words(__m128i w0, __m128i w1, __m128i w2, __m128i w3) {
    const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(w0, w1), _mm_alignr_epi8(w3, w2, 4));
    return _mm_sha256msg2_epu32(partial, w3);
}

SHA256_TARGET inline __m128i load_words(const std::uint8_t* data) {
    const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), byte_swap);
}

SHA256_TARGET void compress_block(Halves& s, const std::uint8_t* data) {
    const Halves saved = s;
    __m128i w0 = load_words(data);
    __m128i w1 = load_words(data + 16);
    __m128i w2 = load_words(data + 32);
    __m128i w3 = load_words(data + 48);
    four_rounds(s, w0, 0);
    four_rounds(s, w1, 1);
    four_rounds(s, w2, 2);
    four_rounds(s, w3, 3);
    for (int group = 4; group < 16; group += 4) {
        w0 = next_words(w0, w1, w2, w3);
        four_rounds(s, w0, group);
        w1 = next_words(w1, w2, w3, w0);
        four_rounds(s, w1, group + 1);
        w2 = next_words(w2, w3, w0, w1);
        four_rounds(s, w2, group + 2);
        w3 = next_words(w3, w0, w1, w2);
        four_rounds(s, w3, group + 3);
    }
    s.abef = _mm_add_epi32(s.abef, saved.abef);
    s.cdgh = _mm_add_epi32(s.cdgh, saved.cdgh);
}

}  // namespace

SHA256_TARGET void sha256_blocks_shani(std::uint32_t chain[8], const std::uint8_t* data, std::size_t blocks) {
    // chain as {A, B, C, D} and {E, F, G, H}, A in the bottom lane.
    const __m128i abcd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain));
    const __m128i efgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain + 4));
    const __m128i badc = _mm_shuffle_epi32(abcd, 0xb1);
    const __m128i hgfe = _mm_shuffle_epi32(efgh, 0x1b);
    Halves s{_mm_alignr_epi8(badc, hgfe, 8), _mm_blend_epi16(hgfe, badc, 0xf0)};

    for (std::size_t i = 0; i < blocks; ++i) compress_block(s, data + 64 * i);

    const __m128i abef = _mm_shuffle_epi32(s.abef, 0x1b);  // {A, B, E, F}, A at the bottom
    const __m128i ghcd = _mm_shuffle_epi32(s.cdgh, 0xb1);  // {G, H, C, D}
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), _mm_blend_epi16(abef, ghcd, 0xf0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain + 4), _mm_alignr_epi8(ghcd, abef, 8));
}

bool sha256_shani_supported() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool ssse3 = (ecx & bit_SSSE3) != 0;
    const bool sse41 = (ecx & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = (ebx & bit_SHA) != 0;
    return sha && ssse3 && sse41;
}

#endif
