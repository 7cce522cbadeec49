// MD5 beside SHA-1 or SHA-256 over the same blocks, on x86 with the SHA
// extensions. An MD5 chain is one long dependency chain of scalar steps,
// which leaves most of the core's ALUs idle; the SHA instructions run on
// other execution units. Spreading the SHA rounds among the MD5 steps of the
// same block lets the out-of-order core run both at once, so the pair costs
// little more than MD5 alone. Needs SHA, SSSE3 and SSE4.1, which the
// dispatcher checks.
#if defined(__x86_64__)

#include <utility>

#include "digest/dispatch.h"
#include "digest/md5_steps.h"
#include "digest/sha1_x86_rounds.h"
#include "digest/sha256_x86_rounds.h"

namespace {

using namespace md5_steps;

// Group g of `groups` goes right after MD5 step ceil(64 g / groups), which
// spreads the groups evenly over the block; -1 if none goes after `step`.
constexpr int group_after_step(int step, int groups) {
    for (int g = 0; g < groups; ++g) {
        if ((64 * g + groups - 1) / groups == step) return g;
    }
    return -1;
}

// MD5 step I of each of the N chains (one or two), then the SHA group due.
template <int I, int N, class Lanes>
[[gnu::always_inline]] SHA_NI_TARGET inline void stitched_step(std::uint32_t (&md5)[N][4], Lanes& sha,
                                                                const std::uint8_t* block) {
    const std::uint32_t input = step_input<I>(block);
    md5_step<I>(md5[0], input);
    if constexpr (N == 2) md5_step<I>(md5[1], input);
    if constexpr (constexpr int g = group_after_step(I, Lanes::kGroups); g >= 0) sha.template group<g>();
}

template <int N, class Lanes, int... I>
[[gnu::always_inline]] SHA_NI_TARGET inline void stitched_block(std::uint32_t (&md5)[N][4], Lanes& sha,
                                                                 const std::uint8_t* block,
                                                                 std::integer_sequence<int, I...>) {
    (stitched_step<I>(md5, sha, block), ...);
}

// `blocks` blocks through N MD5 chains and the SHA chain in `sha`
// (Sha1Lanes or Sha256Lanes).
template <int N, class Lanes>
[[gnu::always_inline]] SHA_NI_TARGET inline void stitched_blocks(std::uint32_t* const (&chains)[N], Lanes& sha,
                                                                  const std::uint8_t* data, std::size_t blocks) {
    for (; blocks > 0; --blocks, data += 64) {
        std::uint32_t md5[N][4];
        for (int n = 0; n < N; ++n) {
            for (int i = 0; i < 4; ++i) md5[n][i] = chains[n][i];
        }
        sha.begin(data);
        stitched_block(md5, sha, data, std::make_integer_sequence<int, 64>{});
        sha.end();
        for (int n = 0; n < N; ++n) {
            for (int i = 0; i < 4; ++i) chains[n][i] += md5[n][i];
        }
    }
}

}  // namespace

SHA_NI_TARGET void md5_sha1_blocks_sha_ni(std::uint32_t md5[4], std::uint32_t sha1[5], const std::uint8_t* data,
                                          std::size_t blocks) {
    Sha1Lanes lanes(sha1);
    std::uint32_t* const chains[1] = {md5};
    stitched_blocks(chains, lanes, data, blocks);
    lanes.store(sha1);
}

SHA_NI_TARGET void md5_sha256_blocks_sha_ni(std::uint32_t md5[4], std::uint32_t sha256[8],
                                            const std::uint8_t* data, std::size_t blocks) {
    Sha256Lanes lanes(sha256);
    std::uint32_t* const chains[1] = {md5};
    stitched_blocks(chains, lanes, data, blocks);
    lanes.store(sha256);
}

SHA_NI_TARGET void md5x2_sha1_blocks_sha_ni(std::uint32_t first[4], std::uint32_t second[4], std::uint32_t sha1[5],
                                            const std::uint8_t* data, std::size_t blocks) {
    Sha1Lanes lanes(sha1);
    std::uint32_t* const chains[2] = {first, second};
    stitched_blocks(chains, lanes, data, blocks);
    lanes.store(sha1);
}

#endif
