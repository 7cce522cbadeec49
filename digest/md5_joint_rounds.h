// One or two MD5 chains and, optionally, the chain of another digest (or of
// two others) over the same 64-byte blocks, interleaved step by step; or two streams of blocks,
// each with its MD5 chain and its other chain, the four interleaved. An MD5 chain is a single
// dependency chain of short steps that leaves most of a core's ALUs idle;
// whatever else is spread among its steps runs in those gaps. The other
// chain is a class with a constructor that loads it, store(), and per block
// begin(), group<g>() for g below kGroups, and end(): Sha1Lanes or
// Sha256Lanes on the SHA extensions, or the scalar ones of
// sha_scalar_rounds.h.
//
// Included by md5_joint.cpp and md5_joint_x86.cpp, each of which first
// defines MD5_JOINT_TARGET (empty, or its target attribute, given to every
// function here).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "digest/md5_steps.h"

namespace {

// No other chain: two MD5 chains alone.
struct NoOtherChain {
    static constexpr int kGroups = 0;
    explicit NoOtherChain(const std::uint32_t*) {}
    void store(std::uint32_t*) const {}
    void begin(const std::uint8_t*) {}
    template <int G>
    void group() {}
    void end() {}
};

// Group g of `groups` goes right after MD5 step ceil(64 g / groups), which
// spreads the groups evenly over the block; -1 if none goes after `step`.
constexpr int group_after_step(int step, int groups) {
    for (int g = 0; g < groups; ++g) {
        if ((64 * g + groups - 1) / groups == step) return g;
    }
    return -1;
}

// MD5 step I of each of the N chains, then the other chain's group due.
template <int I, int N, class Other>
[[gnu::always_inline]] MD5_JOINT_TARGET inline void joint_step(std::uint32_t (&md5)[N][4], Other& other,
                                                               const std::uint8_t* block) {
    const std::uint32_t input = md5_steps::step_input<I>(block);
    md5_steps::md5_step<I>(md5[0], input);
    if constexpr (N == 2) md5_steps::md5_step<I>(md5[1], input);
    if constexpr (constexpr int g = group_after_step(I, Other::kGroups); g >= 0) other.template group<g>();
}

template <int N, class Other, int... I>
[[gnu::always_inline]] MD5_JOINT_TARGET inline void joint_block(std::uint32_t (&md5)[N][4], Other& other,
                                                                const std::uint8_t* block,
                                                                std::integer_sequence<int, I...>) {
    (joint_step<I>(md5, other, block), ...);
}

// `blocks` blocks through the N MD5 chains and `other`.
template <int N, class Other>
[[gnu::always_inline]] MD5_JOINT_TARGET inline void joint_blocks(std::uint32_t* const (&chains)[N], Other& other,
                                                                 const std::uint8_t* data, std::size_t blocks) {
    static_assert(N == 1 || N == 2);
    for (; blocks > 0; --blocks, data += 64) {
        std::uint32_t md5[N][4];
        for (int n = 0; n < N; ++n) {
            for (int i = 0; i < 4; ++i) md5[n][i] = chains[n][i];
        }
        other.begin(data);
        joint_block(md5, other, data, std::make_integer_sequence<int, 64>{});
        other.end();
        for (int n = 0; n < N; ++n) {
            for (int i = 0; i < 4; ++i) chains[n][i] += md5[n][i];
        }
    }
}

// The N MD5 chains and `other_chain`, run by `Other`, over `blocks` blocks.
template <class Other, int N>
[[gnu::always_inline]] MD5_JOINT_TARGET inline void run_jointly(std::uint32_t* const (&md5)[N],
                                                                std::uint32_t* other_chain, const std::uint8_t* data,
                                                                std::size_t blocks) {
    Other other(other_chain);
    joint_blocks(md5, other, data, blocks);
    other.store(other_chain);
}

// Two other chains over the same blocks as one: their groups take turns
// among the MD5 steps, each in proportion to its number of groups, so that
// neither chain's rounds bunch up in one part of the block.
template <class First, class Second>
struct TwoOtherChains {
    static constexpr int kGroups = First::kGroups + Second::kGroups;

    // Whether group g of the pair is one of Second's: Second has a group
    // wherever the share of its groups due so far steps up.
    static constexpr bool is_second(int g) {
        return g * Second::kGroups / kGroups != (g + 1) * Second::kGroups / kGroups;
    }
    // The number of the pair's group g among its owner's groups.
    static constexpr int own_number(int g) {
        int number = 0;
        for (int i = 0; i < g; ++i) number += is_second(i) == is_second(g);
        return number;
    }

    First first;
    Second second;

    MD5_JOINT_TARGET TwoOtherChains(const std::uint32_t* first_chain, const std::uint32_t* second_chain)
        : first(first_chain), second(second_chain) {}
    MD5_JOINT_TARGET void begin(const std::uint8_t* block) {
        first.begin(block);
        second.begin(block);
    }
    template <int G>
    [[gnu::always_inline]] MD5_JOINT_TARGET inline void group() {
        if constexpr (is_second(G)) {
            second.template group<own_number(G)>();
        } else {
            first.template group<own_number(G)>();
        }
    }
    MD5_JOINT_TARGET void end() {
        first.end();
        second.end();
    }
};

// One MD5 chain and two other chains, run by `First` and `Second`, over
// `blocks` blocks.
template <class First, class Second>
[[gnu::always_inline]] MD5_JOINT_TARGET inline void run_with_two_others(std::uint32_t* md5, std::uint32_t* first_chain,
                                                                        std::uint32_t* second_chain,
                                                                        const std::uint8_t* data, std::size_t blocks) {
    using Pair = TwoOtherChains<First, Second>;
    static_assert([] {
        int seconds = 0;
        for (int g = 0; g < Pair::kGroups; ++g) seconds += Pair::is_second(g);
        return seconds;
    }() == Second::kGroups);
    Pair others(first_chain, second_chain);
    std::uint32_t* const chains[1] = {md5};
    joint_blocks(chains, others, data, blocks);
    others.first.store(first_chain);
    others.second.store(second_chain);
}

// Step I of each stream's MD5 chain over that stream's block, then the
// other chains' group due: groups alternate between the two streams.
template <int I, class Other>
[[gnu::always_inline]] MD5_JOINT_TARGET inline void paired_step(std::uint32_t (&md5)[2][4], Other (&other)[2],
                                                                const std::uint8_t* const (&block)[2]) {
    md5_steps::md5_step<I>(md5[0], md5_steps::step_input<I>(block[0]));
    md5_steps::md5_step<I>(md5[1], md5_steps::step_input<I>(block[1]));
    if constexpr (constexpr int g = group_after_step(I, 2 * Other::kGroups); g >= 0) {
        other[g % 2].template group<g / 2>();
    }
}

template <class Other, int... I>
[[gnu::always_inline]] MD5_JOINT_TARGET inline void paired_block(std::uint32_t (&md5)[2][4], Other (&other)[2],
                                                                 const std::uint8_t* const (&block)[2],
                                                                 std::integer_sequence<int, I...>) {
    (paired_step<I>(md5, other, block), ...);
}

// Two streams of `blocks` blocks each: stream s has its MD5 chain md5[s],
// its other chain other_chain[s] (run by `Other`) and its blocks at data[s].
template <class Other>
[[gnu::always_inline]] MD5_JOINT_TARGET inline void run_paired(std::uint32_t* const (&md5_chain)[2],
                                                               std::uint32_t* const (&other_chain)[2],
                                                               const std::uint8_t* const (&data)[2],
                                                               std::size_t blocks) {
    Other other[2] = {Other(other_chain[0]), Other(other_chain[1])};
    for (std::size_t at = 0; at < 64 * blocks; at += 64) {
        const std::uint8_t* const block[2] = {data[0] + at, data[1] + at};
        std::uint32_t md5[2][4];
        for (int s = 0; s < 2; ++s) {
            for (int i = 0; i < 4; ++i) md5[s][i] = md5_chain[s][i];
            other[s].begin(block[s]);
        }
        paired_block(md5, other, block, std::make_integer_sequence<int, 64>{});
        for (int s = 0; s < 2; ++s) {
            other[s].end();
            for (int i = 0; i < 4; ++i) md5_chain[s][i] += md5[s][i];
        }
    }
    other[0].store(other_chain[0]);
    other[1].store(other_chain[1]);
}

}  // namespace
