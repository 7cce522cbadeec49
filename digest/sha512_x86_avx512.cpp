// SHA-512 kernel for x86-64 with AVX-512: the rounds of sha512_x86_rounds.h
// with the schedule of four blocks per 512-bit vector.
#if defined(__x86_64__) && !defined(SEGMATCH_PORTABLE_ONLY)

#include <immintrin.h>

#define SHA512_KERNEL_TARGET __attribute__((target("avx512f,avx512bw,avx2,bmi,bmi2")))

#include "digest/sha512_x86_rounds.h"

namespace {

// Where an intrinsic has a masked form, the form with a full mask and a zero
// pass-through is used: the plain form leaves its pass-through undefined,
// which GCC 12 reports as an uninitialised value.
struct Lanes {
    static constexpr int kBlocks = 4;
    using Vector = __m512i;

    SHA512_KERNEL_TARGET static __m512i load(const std::uint64_t* in) { return _mm512_load_si512(in); }

    SHA512_KERNEL_TARGET static void store(std::uint64_t* out, __m512i w) { _mm512_store_si512(out, w); }

    template <int kBits>
    SHA512_KERNEL_TARGET static __m512i rotr(__m512i x) {
        return _mm512_maskz_ror_epi64(0xff, x, kBits);
    }

    template <int kBits>
    SHA512_KERNEL_TARGET static __m512i shr(__m512i x) {
        return _mm512_maskz_srli_epi64(0xff, x, kBits);
    }

    // Steps 0 to 7: the message words of each block, made big-endian.
    SHA512_KERNEL_TARGET static void start(Vector w[8], const std::uint8_t* const block[kBlocks],
                                           std::uint64_t* out) {
        const __m512i byte_swap = _mm512_set_epi64(0x08090a0b0c0d0e0fLL, 0x0001020304050607LL, 0x08090a0b0c0d0e0fLL,
                                                   0x0001020304050607LL, 0x08090a0b0c0d0e0fLL, 0x0001020304050607LL,
                                                   0x08090a0b0c0d0e0fLL, 0x0001020304050607LL);
        for (int s = 0; s < 8; ++s) {
            const __m256i low = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(block[1] + 16 * s),
                                                    reinterpret_cast<const __m128i*>(block[0] + 16 * s));
            const __m256i high = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(block[3] + 16 * s),
                                                     reinterpret_cast<const __m128i*>(block[2] + 16 * s));
            const __m512i words = _mm512_maskz_inserti64x4(0xff, _mm512_castsi256_si512(low), high, 1);
            w[s] = _mm512_shuffle_epi8(words, byte_swap);
            store(out + 2 * kBlocks * s, w[s]);
        }
    }

    // One step from 8 on: W[t], W[t+1] from W[t-16..t-1], held oldest first
    // in w, which then moves on by one step.
    SHA512_KERNEL_TARGET static void advance(Vector w[8], std::uint64_t* out) {
        constexpr int kXorOfThree = 0x96;
        const __m512i w15 = _mm512_alignr_epi8(w[1], w[0], 8);
        const __m512i w7 = _mm512_alignr_epi8(w[5], w[4], 8);
        const __m512i sigma0 = _mm512_ternarylogic_epi64(rotr<1>(w15), rotr<8>(w15), shr<7>(w15), kXorOfThree);
        const __m512i sigma1 = _mm512_ternarylogic_epi64(rotr<19>(w[7]), rotr<61>(w[7]), shr<6>(w[7]), kXorOfThree);
        const __m512i next = _mm512_add_epi64(_mm512_add_epi64(w[0], sigma0), _mm512_add_epi64(w7, sigma1));
        for (int i = 0; i < 7; ++i) w[i] = w[i + 1];
        w[7] = next;
        store(out, next);
    }

    SHA512_KERNEL_TARGET static void add(std::uint64_t* out, const std::uint64_t* in, const std::uint64_t* k,
                                         int steps) {
        for (int s = 0; s < steps; ++s) {
            store(out + 2 * kBlocks * s, _mm512_add_epi64(load(in + 2 * kBlocks * s), load(k + 2 * kBlocks * s)));
        }
    }
};

}  // namespace

SHA512_KERNEL_TARGET void sha512_blocks_avx512(std::uint64_t chain[8], const std::uint8_t* data,
                                               std::size_t blocks) {
    compress_blocks<Lanes>(chain, data, blocks);
}

bool sha512_avx512_supported() {
    // The AVX2 check comes first: it also sets up the feature flags read here.
    return sha512_avx2_supported() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}

#endif
