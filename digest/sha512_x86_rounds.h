// The rounds and the block loop shared by the SHA-512 x86 kernels. The
// rounds run in scalar registers with BMI rotates while the vector units
// compute the message schedule of the next group of blocks, one block per
// 128-bit lane: step s (0 to 39) yields schedule words 2s and 2s + 1 of every
// block of the group.
//
// Only the two kernel files include this, each after defining
// SHA512_KERNEL_TARGET (its target attribute, given to every function here
// so that all of it is compiled for that kernel) and before its `Lanes`
// type with the vector code:
//   kBlocks                 blocks per group, one per lane
//   Vector                  one step: two words of each block
//   start(w, block, out)    steps 0 to 7 of the blocks into w[0..7] and out
//   advance(w, out)         the step after the sixteen words in w, into w[7]
//                           (the older ones move down) and out
//   add(out, in, k, steps)  out = in + k over `steps` steps' words
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "digest/sha512.h"

namespace {

constexpr int kSteps = 40;

// Words of `Lanes` steps: a step holds two words of each block.
template <class Lanes>
constexpr int kWordsPerStep = 2 * Lanes::kBlocks;

// W + K of a group of blocks in step order (words 2s and 2s + 1 of block j
// at [kWordsPerStep * s + 2j] and the word after it), and K in that layout.
template <class Lanes>
struct ScheduleArea {
    alignas(64) std::uint64_t wk[kWordsPerStep<Lanes> * kSteps];
    alignas(64) std::uint64_t k[kWordsPerStep<Lanes> * kSteps];
};

// The schedule of the next group while it is being computed: its last
// sixteen words, and the steps that the rounds of one block add, which the
// block loop then moves into the schedule area. The rounds write them to
// fixed places so that the scheduling takes no scalar register from them.
template <class Lanes>
struct ScheduleRing {
    static constexpr int kStepsPerBlock = (kSteps - 8) / Lanes::kBlocks;
    typename Lanes::Vector w[8];
    alignas(64) std::uint64_t steps[kWordsPerStep<Lanes> * kStepsPerBlock];
};

template <class Lanes>
SHA512_KERNEL_TARGET void fill_round_constants(ScheduleArea<Lanes>& area) {
    for (int i = 0; i < kWordsPerStep<Lanes> * kSteps; ++i) {
        area.k[i] = kSha512RoundConstants[2 * (i / kWordsPerStep<Lanes>) + i % 2];
    }
}

// Steps 0 to 7 of `count` blocks from `data`; a group of fewer blocks than
// lanes repeats its last block in the spare lanes.
template <class Lanes>
SHA512_KERNEL_TARGET void start_schedule(ScheduleRing<Lanes>& ring, const std::uint8_t* data, std::size_t count,
                                         ScheduleArea<Lanes>& area) {
    const std::uint8_t* block[Lanes::kBlocks];
    for (std::size_t j = 0; j < Lanes::kBlocks; ++j) block[j] = data + 128 * (j < count ? j : count - 1);
    Lanes::start(ring.w, block, area.wk);
    Lanes::add(area.wk, area.wk, area.k, 8);
}

// Moves the steps taken during the rounds of block `j` into the area.
template <class Lanes>
SHA512_KERNEL_TARGET void keep_steps(const ScheduleRing<Lanes>& ring, std::size_t j, ScheduleArea<Lanes>& area) {
    const std::size_t first = kWordsPerStep<Lanes> * (8 + j * ScheduleRing<Lanes>::kStepsPerBlock);
    Lanes::add(area.wk + first, ring.steps, area.k + first, ScheduleRing<Lanes>::kStepsPerBlock);
}

SHA512_KERNEL_TARGET inline std::uint64_t big_sigma0(std::uint64_t x) {
    return std::rotr(x, 28) ^ std::rotr(x, 34) ^ std::rotr(x, 39);
}

SHA512_KERNEL_TARGET inline std::uint64_t big_sigma1(std::uint64_t x) {
    return std::rotr(x, 14) ^ std::rotr(x, 18) ^ std::rotr(x, 41);
}

// One round with the variables named by position (the caller rotates the
// names). `b_xor_c` carries b ^ c from round to round: it is the previous
// round's a ^ b, which spares one operation of the majority function. The
// two halves of the choice function are disjoint, so they are added.
SHA512_KERNEL_TARGET inline void one_round(std::uint64_t a, std::uint64_t b, std::uint64_t& d, std::uint64_t e,
                                           std::uint64_t f, std::uint64_t g, std::uint64_t& h,
                                           std::uint64_t& b_xor_c, std::uint64_t wk) {
    const std::uint64_t t1 = h + wk + (e & f) + (~e & g) + big_sigma1(e);
    d += t1;
    const std::uint64_t a_xor_b = a ^ b;
    const std::uint64_t majority = (a_xor_b & b_xor_c) ^ b;
    b_xor_c = a_xor_b;
    h = t1 + majority + big_sigma0(a);
}

// The eighty rounds of one block whose W + K start at `wk` in a schedule
// area. With kScheduling, the first eight of the ten groups of eight rounds
// also take the next group of blocks kStepsPerBlock / 8 schedule steps
// further, spread out so that the vector work overlaps the rounds.
template <class Lanes, bool kScheduling>
SHA512_KERNEL_TARGET void run_rounds(std::uint64_t chain[8], const std::uint64_t* wk, ScheduleRing<Lanes>& ring) {
    constexpr int kStride = kWordsPerStep<Lanes>;
    constexpr int kStepsPerGroup = ScheduleRing<Lanes>::kStepsPerBlock / 8;
    std::uint64_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];
    std::uint64_t e = chain[4], f = chain[5], g = chain[6], h = chain[7];
    std::uint64_t b_xor_c = b ^ c;
#pragma GCC unroll 10
    for (int t = 0; t < 80; t += 8) {
        const std::uint64_t* p = wk + kStride * (t / 2);
        one_round(a, b, d, e, f, g, h, b_xor_c, p[0]);
        one_round(h, a, c, d, e, f, g, b_xor_c, p[1]);
        one_round(g, h, b, c, d, e, f, b_xor_c, p[kStride]);
        one_round(f, g, a, b, c, d, e, b_xor_c, p[kStride + 1]);
        one_round(e, f, h, a, b, c, d, b_xor_c, p[2 * kStride]);
        one_round(d, e, g, h, a, b, c, b_xor_c, p[2 * kStride + 1]);
        one_round(c, d, f, g, h, a, b, b_xor_c, p[3 * kStride]);
        one_round(b, c, e, f, g, h, a, b_xor_c, p[3 * kStride + 1]);
        if (kScheduling && t < 64) {
            for (int i = 0; i < kStepsPerGroup; ++i) {
                Lanes::advance(ring.w, ring.steps + kStride * (kStepsPerGroup * (t / 8) + i));
            }
        }
    }
    chain[0] += a;
    chain[1] += b;
    chain[2] += c;
    chain[3] += d;
    chain[4] += e;
    chain[5] += f;
    chain[6] += g;
    chain[7] += h;
}

// Blocks go in groups of one per lane. The first group's schedule is
// computed on its own; from then on each group's schedule is computed
// during the rounds of the group before it. Only the last group may be
// short.
template <class Lanes>
SHA512_KERNEL_TARGET void compress_blocks(std::uint64_t chain[8], const std::uint8_t* data, std::size_t blocks) {
    constexpr std::size_t kGroup = Lanes::kBlocks;
    if (blocks == 0) return;
    ScheduleArea<Lanes> areas[2];
    fill_round_constants(areas[0]);
    fill_round_constants(areas[1]);
    ScheduleRing<Lanes> ring;
    std::size_t count = blocks < kGroup ? blocks : kGroup;
    start_schedule(ring, data, count, areas[0]);
    for (int s = 8; s < kSteps; ++s) {
        Lanes::advance(ring.w, areas[0].wk + kWordsPerStep<Lanes> * s);
        Lanes::add(areas[0].wk + kWordsPerStep<Lanes> * s, areas[0].wk + kWordsPerStep<Lanes> * s,
                   areas[0].k + kWordsPerStep<Lanes> * s, 1);
    }
    int current = 0;
    for (;;) {
        data += 128 * count;
        blocks -= count;
        if (blocks == 0) break;
        const std::size_t next = blocks < kGroup ? blocks : kGroup;
        ScheduleArea<Lanes>& upcoming = areas[1 - current];
        start_schedule(ring, data, next, upcoming);
        for (std::size_t j = 0; j < kGroup; ++j) {
            run_rounds<Lanes, true>(chain, areas[current].wk + 2 * j, ring);
            keep_steps(ring, j, upcoming);
        }
        count = next;
        current = 1 - current;
    }
    for (std::size_t j = 0; j < count; ++j) run_rounds<Lanes, false>(chain, areas[current].wk + 2 * j, ring);
}

}  // namespace
