#include "digest/md5_lanes.h"

#include <algorithm>

namespace {

// A chain that has eaten whole blocks, as a stream whose next bytes start
// a block.
Md5State state_after_blocks(const std::uint32_t chain[4], std::uint64_t blocks) {
    Md5State state;
    md5_init(state);
    std::copy(chain, chain + 4, state.chain);
    const std::uint64_t bits = blocks * 512;
    state.bits_low = static_cast<std::uint32_t>(bits);
    state.bits_high = static_cast<std::uint32_t>(bits >> 32);
    return state;
}

}  // namespace

bool md5_lanes_pay(const DigestKernels& kernels) {
    return kernels.md5_lanes.cost < kernels.md5.cost;
}

std::vector<Md5Text> md5_of_lanes(const std::uint8_t* data, std::size_t stride, std::span<const std::size_t> lengths) {
    const DigestKernels& kernels = digest_kernels();
    std::uint32_t chains[kMd5Lanes][4];
    std::uint32_t blocks[kMd5Lanes] = {};
    Md5State fresh;
    md5_init(fresh);
    const std::size_t count = std::min(lengths.size(), kMd5Lanes);
    for (std::size_t i = 0; i < count; ++i) {
        std::copy(fresh.chain, fresh.chain + 4, chains[i]);
        blocks[i] = static_cast<std::uint32_t>(lengths[i] / 64);
    }
    // A pass costs the same with idle lanes as with all of them busy.
    const double lanes_pass = kernels.md5_lanes.cost * static_cast<double>(kMd5Lanes);
    if (lanes_pass < kernels.md5.cost * static_cast<double>(count)) {
        kernels.md5_lanes.run(chains, data, stride, blocks);
    } else {
        for (std::size_t i = 0; i < count; ++i) kernels.md5.run(chains[i], data + i * stride, blocks[i]);
    }
    std::vector<Md5Text> texts;
    for (std::size_t i = 0; i < count; ++i) {
        Md5State state = state_after_blocks(chains[i], blocks[i]);
        md5_update(state, data + i * stride + std::size_t{blocks[i]} * 64, lengths[i] % 64);
        md5_final(state);
        texts.push_back(md5_text(state));
    }
    return texts;
}
