// What the kernels on the x86 SHA extensions share: their target attribute
// (the dispatcher picks them only when the CPU has SHA, SSSE3 and SSE4.1),
// and the block loop of a kernel that runs one SHA chain alone. The chains
// themselves, one class each, are in sha1_x86_rounds.h and
// sha256_x86_rounds.h: a constructor that loads the chain, store(), and per
// block begin(), group<g>() for g below kGroups, and end().
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#define SHA_NI_TARGET __attribute__((target("sha,ssse3,sse4.1")))

namespace {

template <class Lanes, int... G>
[[gnu::always_inline]] SHA_NI_TARGET inline void groups_back_to_back(Lanes& lanes, std::integer_sequence<int, G...>) {
    (lanes.template group<G>(), ...);
}

template <class Lanes>
[[gnu::always_inline]] SHA_NI_TARGET inline void sha_ni_blocks(std::uint32_t* chain, const std::uint8_t* data,
                                                                std::size_t blocks) {
    Lanes lanes(chain);
    for (; blocks > 0; --blocks, data += 64) {
        lanes.begin(data);
        groups_back_to_back(lanes, std::make_integer_sequence<int, Lanes::kGroups>{});
        lanes.end();
    }
    lanes.store(chain);
}

}  // namespace
