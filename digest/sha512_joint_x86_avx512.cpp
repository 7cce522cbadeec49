// SHA-384 and SHA-512 of one stream in one pass on x86 with AVX-512: the
// two chains ride in the two 64-bit lanes of one vector register, so every
// round instruction serves both. Vector instructions take two cycles here
// where scalar ones take one, so the round is laid out to keep three of
// them on the path from one round to the next. The scalar units, otherwise
// idle, meanwhile compute the next block's message schedule.
#if defined(__x86_64__)

#include <immintrin.h>

#define SHA512_JOINT_TARGET __attribute__((target("avx512f,avx512vl,bmi,bmi2")))
#include "digest/dispatch.h"
#include "digest/sha512_joint_rounds.h"

namespace {

// Keeps the compiler from regrouping a sum: the order of the additions below
// sets how long the path between rounds is, and the compiler's own
// regrouping, which does not see the two-cycle latency, makes it longer.
#define SHA512_JOINT_KEEP(value) asm("" : "+v"(value))

template <int kBits>
SHA512_JOINT_TARGET inline __m128i rotr(__m128i x) {
    return _mm_ror_epi64(x, kBits);
}

// Three-input functions for vpternlogq, by their truth tables.
constexpr int kXorOfThree = 0x96;
constexpr int kChoose = 0xCA;    // a ? b : c
constexpr int kMajority = 0xE8;

struct JointVector {
    __m128i v[8];  // working variable i of the first chain in the low lane, of the second in the high

    // Round R with the variables named by position in v (see scalar_round).
    // From the round's e, the next e is three instructions away: choose,
    // then two additions (d + h + wk was formed earlier, off that path);
    // Sigma1 (rotate, xor) runs beside it. The next a is three away from a:
    // majority plus t1, then Sigma0.
    template <int R>
    [[gnu::always_inline]] SHA512_JOINT_TARGET void round(std::uint64_t wk) {
        constexpr int at = (8 - R % 8) % 8;
        const __m128i a = v[at], b = v[(at + 1) % 8], c = v[(at + 2) % 8];
        const __m128i e = v[(at + 4) % 8], f = v[(at + 5) % 8], g = v[(at + 6) % 8];
        __m128i& d = v[(at + 3) % 8];
        __m128i& h = v[(at + 7) % 8];
        __m128i h_wk = _mm_add_epi64(h, _mm_set1_epi64x(static_cast<long long>(wk)));
        SHA512_JOINT_KEEP(h_wk);
        __m128i d_h_wk = _mm_add_epi64(d, h_wk);
        SHA512_JOINT_KEEP(d_h_wk);
        const __m128i choose = _mm_ternarylogic_epi64(e, f, g, kChoose);
        const __m128i sigma1 = _mm_ternarylogic_epi64(rotr<14>(e), rotr<18>(e), rotr<41>(e), kXorOfThree);
        __m128i d_t1_partial = _mm_add_epi64(d_h_wk, choose);
        SHA512_JOINT_KEEP(d_t1_partial);
        __m128i t1_partial = _mm_add_epi64(h_wk, choose);
        SHA512_JOINT_KEEP(t1_partial);
        d = _mm_add_epi64(d_t1_partial, sigma1);
        __m128i t1 = _mm_add_epi64(t1_partial, sigma1);
        SHA512_JOINT_KEEP(t1);
        const __m128i sigma0 = _mm_ternarylogic_epi64(rotr<28>(a), rotr<34>(a), rotr<39>(a), kXorOfThree);
        __m128i majority_t1 = _mm_add_epi64(_mm_ternarylogic_epi64(a, b, c, kMajority), t1);
        SHA512_JOINT_KEEP(majority_t1);
        h = _mm_add_epi64(sigma0, majority_t1);
    }
};

// Word i of the schedule of the block after the current one.
[[gnu::always_inline]] SHA512_JOINT_TARGET inline void schedule_word(const std::uint8_t* block, std::uint64_t w[80],
                                                                     std::uint64_t wk[80], int i) {
    w[i] = i < 16 ? load_be64(block + 8 * i) : small_sigma1(w[i - 2]) + w[i - 7] + small_sigma0(w[i - 15]) + w[i - 16];
    wk[i] = w[i] + kSha512RoundConstants[i];
}

// Eight rounds of the current block, each followed by one word of the next
// block's schedule.
template <int... R>
[[gnu::always_inline]] SHA512_JOINT_TARGET inline void eight_rounds_and_words(
    JointVector& joint, const std::uint64_t* wk, const std::uint8_t* next_block, std::uint64_t w[80],
    std::uint64_t next_wk[80], int t, std::integer_sequence<int, R...>) {
    ((joint.template round<R>(wk[t + R]), schedule_word(next_block, w, next_wk, t + R)), ...);
}

}  // namespace

// The first block's schedule is computed alone; every later block's during
// the rounds of the block before it.
SHA512_JOINT_TARGET void joint_sha384_sha512_blocks_avx512(std::uint64_t sha384[8], std::uint64_t sha512[8],
                                                           const std::uint8_t* data, std::size_t blocks) {
    if (blocks == 0) return;
    std::uint64_t w[80];
    std::uint64_t wk[2][80];
    block_schedule(data, wk[0]);
    JointVector joint;
    for (int i = 0; i < 8; ++i) {
        joint.v[i] = _mm_set_epi64x(static_cast<long long>(sha512[i]), static_cast<long long>(sha384[i]));
    }
    for (std::size_t n = 0; n < blocks; ++n, data += 128) {
        const std::uint64_t* current = wk[n % 2];
        std::uint64_t* next = wk[(n + 1) % 2];
        const bool more = n + 1 < blocks;
        JointVector start = joint;
        if (more) {
            for (int t = 0; t < 80; t += 8) {
                eight_rounds_and_words(joint, current, data + 128, w, next, t, std::make_integer_sequence<int, 8>{});
            }
        } else {
            joint_rounds(joint, current);
        }
        for (int i = 0; i < 8; ++i) joint.v[i] = _mm_add_epi64(joint.v[i], start.v[i]);
    }
    for (int i = 0; i < 8; ++i) {
        sha384[i] = static_cast<std::uint64_t>(_mm_extract_epi64(joint.v[i], 0));
        sha512[i] = static_cast<std::uint64_t>(_mm_extract_epi64(joint.v[i], 1));
    }
}

#endif
