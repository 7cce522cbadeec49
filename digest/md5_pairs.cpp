// The portable kernels that run MD5 beside a second chain over the same
// blocks. Two MD5 chains interleave step by step: one chain is a single
// dependency chain that leaves most of a core's ALUs idle, so the second
// runs in the gaps. With SHA-1 or SHA-256 the portable kernels simply run
// one after the other: the accelerated versions in md5_pairs_x86.cpp
// interleave them.
#include <utility>

#include "digest/dispatch.h"
#include "digest/md5_steps.h"

namespace {

using namespace md5_steps;

template <int I>
[[gnu::always_inline]] inline void step_both(std::uint32_t first[4], std::uint32_t second[4],
                                             const std::uint8_t* block) {
    const std::uint32_t input = step_input<I>(block);
    md5_step<I>(first, input);
    md5_step<I>(second, input);
}

template <int... I>
[[gnu::always_inline]] inline void all_steps_both(std::uint32_t first[4], std::uint32_t second[4],
                                                  const std::uint8_t* block, std::integer_sequence<int, I...>) {
    (step_both<I>(first, second, block), ...);
}

}  // namespace

void md5x2_blocks_portable(std::uint32_t first[4], std::uint32_t second[4], const std::uint8_t* data,
                           std::size_t blocks) {
    for (; blocks > 0; --blocks, data += 64) {
        std::uint32_t x[4] = {first[0], first[1], first[2], first[3]};
        std::uint32_t y[4] = {second[0], second[1], second[2], second[3]};
        all_steps_both(x, y, data, std::make_integer_sequence<int, 64>{});
        for (int i = 0; i < 4; ++i) {
            first[i] += x[i];
            second[i] += y[i];
        }
    }
}

void md5_sha1_blocks_portable(std::uint32_t md5[4], std::uint32_t sha1[5], const std::uint8_t* data,
                              std::size_t blocks) {
    md5_blocks_portable(md5, data, blocks);
    sha1_blocks_portable(sha1, data, blocks);
}

void md5_sha256_blocks_portable(std::uint32_t md5[4], std::uint32_t sha256[8], const std::uint8_t* data,
                                std::size_t blocks) {
    md5_blocks_portable(md5, data, blocks);
    sha256_blocks_portable(sha256, data, blocks);
}

void md5x2_sha1_blocks_portable(std::uint32_t first[4], std::uint32_t second[4], std::uint32_t sha1[5],
                                const std::uint8_t* data, std::size_t blocks) {
    md5x2_blocks_portable(first, second, data, blocks);
    sha1_blocks_portable(sha1, data, blocks);
}
