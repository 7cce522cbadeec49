#include "digest/md5.h"

#include <cstring>
#include <utility>

#include "digest/bytes.h"
#include "digest/dispatch.h"
#include "digest/text.h"
#include "digest/md5_steps.h"
#include "digest/md_traits.h"

namespace {

constexpr std::uint32_t kInitialChain[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};

// The 64 steps of md5_steps.h in order, each step's message word and
// constant folded in at compile time.
template <int... I>
[[gnu::always_inline]] inline void all_steps(std::uint32_t v[4], const std::uint8_t* block,
                                             std::integer_sequence<int, I...>) {
    (md5_steps::md5_step<I>(v, md5_steps::step_input<I>(block)), ...);
}

void compress(std::uint32_t chain[4], const std::uint8_t* block) {
    std::uint32_t v[4] = {chain[0], chain[1], chain[2], chain[3]};
    all_steps(v, block, std::make_integer_sequence<int, 64>{});
    for (int i = 0; i < 4; ++i) chain[i] += v[i];
}

}  // namespace

void md5_blocks_portable(std::uint32_t chain[4], const std::uint8_t* data, std::size_t blocks) {
    for (; blocks > 0; --blocks, data += 64) compress(chain, data);
}

void md5_lanes_blocks_portable(std::uint32_t chains[][4], const std::uint8_t* data, std::size_t stride,
                               const std::uint32_t blocks[]) {
    for (std::size_t lane = 0; lane < kMd5Lanes; ++lane) md5_blocks_portable(chains[lane], data + lane * stride, blocks[lane]);
}

void md5_init(Md5State& state) {
    state.bits_low = 0;
    state.bits_high = 0;
    std::memcpy(state.chain, kInitialChain, sizeof state.chain);
}

void md5_update(Md5State& state, const void* data, std::size_t length) {
    md_update<Md5Traits>(state, data, length);
}

void md5_final(Md5State& state) {
    md_pad<Md5Traits>(state);
    for (int i = 0; i < 4; ++i) store_le32(state.digest + 4 * i, state.chain[i]);
}

Md5Text md5_text(const Md5State& state) { return hex_text(state.digest); }
