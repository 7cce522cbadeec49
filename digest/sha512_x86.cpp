// SHA-512 kernel for x86-64 with AVX2: the rounds of sha512_x86_rounds.h
// with the schedule of two blocks per 256-bit vector.
#if defined(__x86_64__) && !defined(SEGMATCH_PORTABLE_ONLY)

#include <immintrin.h>

#define SHA512_KERNEL_TARGET __attribute__((target("avx2,bmi,bmi2")))

#include "digest/sha512_x86_rounds.h"

namespace {

struct Lanes {
    static constexpr int kBlocks = 2;
    using Vector = __m256i;

    SHA512_KERNEL_TARGET static __m256i load(const std::uint64_t* in) {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(in));
    }

    SHA512_KERNEL_TARGET static void store(std::uint64_t* out, __m256i w) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(out), w);
    }

    template <int kBits>
    SHA512_KERNEL_TARGET static __m256i rotr(__m256i x) {
        return _mm256_or_si256(_mm256_srli_epi64(x, kBits), _mm256_slli_epi64(x, 64 - kBits));
    }

    // Steps 0 to 7: the message words of each block, made big-endian.
    SHA512_KERNEL_TARGET static void start(Vector w[8], const std::uint8_t* const block[kBlocks],
                                           std::uint64_t* out) {
        const __m256i byte_swap = _mm256_set_epi64x(0x08090a0b0c0d0e0fLL, 0x0001020304050607LL,
                                                    0x08090a0b0c0d0e0fLL, 0x0001020304050607LL);
        for (int s = 0; s < 8; ++s) {
            const __m256i words = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(block[1] + 16 * s),
                                                      reinterpret_cast<const __m128i*>(block[0] + 16 * s));
            w[s] = _mm256_shuffle_epi8(words, byte_swap);
            store(out + 2 * kBlocks * s, w[s]);
        }
    }

    // One step from 8 on: W[t], W[t+1] from W[t-16..t-1], held oldest first
    // in w, which then moves on by one step.
    SHA512_KERNEL_TARGET static void advance(Vector w[8], std::uint64_t* out) {
        const __m256i w15 = _mm256_alignr_epi8(w[1], w[0], 8);
        const __m256i w7 = _mm256_alignr_epi8(w[5], w[4], 8);
        const __m256i sigma0 =
            _mm256_xor_si256(_mm256_xor_si256(rotr<1>(w15), rotr<8>(w15)), _mm256_srli_epi64(w15, 7));
        const __m256i sigma1 =
            _mm256_xor_si256(_mm256_xor_si256(rotr<19>(w[7]), rotr<61>(w[7])), _mm256_srli_epi64(w[7], 6));
        const __m256i next = _mm256_add_epi64(_mm256_add_epi64(w[0], sigma0), _mm256_add_epi64(w7, sigma1));
        for (int i = 0; i < 7; ++i) w[i] = w[i + 1];
        w[7] = next;
        store(out, next);
    }

    SHA512_KERNEL_TARGET static void add(std::uint64_t* out, const std::uint64_t* in, const std::uint64_t* k,
                                         int steps) {
        for (int s = 0; s < steps; ++s) {
            store(out + 2 * kBlocks * s, _mm256_add_epi64(load(in + 2 * kBlocks * s), load(k + 2 * kBlocks * s)));
        }
    }
};

}  // namespace

SHA512_KERNEL_TARGET void sha512_blocks_avx2(std::uint64_t chain[8], const std::uint8_t* data, std::size_t blocks) {
    compress_blocks<Lanes>(chain, data, blocks);
}

bool sha512_avx2_supported() {
    __builtin_cpu_init();  // the answer may be wanted before the runtime's own start-up has run it
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}

#endif
