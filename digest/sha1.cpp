#include "digest/sha1.h"

#include <bit>
#include <cstring>

#include "digest/bytes.h"
#include "digest/dispatch.h"
#include "digest/md_traits.h"

namespace {

constexpr std::uint32_t kInitialChain[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

// The schedule lives in a local sixteen-word ring: word t replaces word t - 16.
struct Schedule {
    std::uint32_t w[16];

    std::uint32_t next(int t) {
        if (t < 16) return w[t];
        const std::uint32_t word = std::rotl(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
        w[t & 15] = word;
        return word;
    }
};

struct Working {
    std::uint32_t a, b, c, d, e;

    void step(std::uint32_t f, std::uint32_t k, std::uint32_t word) {
        const std::uint32_t t = std::rotl(a, 5) + f + e + k + word;
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = t;
    }
};

void compress(std::uint32_t chain[5], const std::uint8_t* block) {
    Schedule schedule;
    for (int i = 0; i < 16; ++i) schedule.w[i] = load_be32(block + 4 * i);
    Working v{chain[0], chain[1], chain[2], chain[3], chain[4]};

    int t = 0;
    for (; t < 20; ++t) v.step(v.d ^ (v.b & (v.c ^ v.d)), 0x5A827999, schedule.next(t));
    for (; t < 40; ++t) v.step(v.b ^ v.c ^ v.d, 0x6ED9EBA1, schedule.next(t));
    for (; t < 60; ++t) v.step((v.b & v.c) | (v.d & (v.b | v.c)), 0x8F1BBCDC, schedule.next(t));
    for (; t < 80; ++t) v.step(v.b ^ v.c ^ v.d, 0xCA62C1D6, schedule.next(t));

    chain[0] += v.a;
    chain[1] += v.b;
    chain[2] += v.c;
    chain[3] += v.d;
    chain[4] += v.e;
}

}  // namespace

void sha1_blocks_portable(std::uint32_t chain[5], const std::uint8_t* data, std::size_t blocks) {
    for (; blocks > 0; --blocks, data += 64) compress(chain, data);
}

void sha1_init(Sha1State& state) {
    std::memcpy(state.chain, kInitialChain, sizeof state.chain);
    state.bits_low = 0;
    state.bits_high = 0;
}

void sha1_update(Sha1State& state, const void* data, std::size_t length) {
    md_update<Sha1Traits>(state, data, length);
}

void sha1_final(std::uint8_t digest[20], Sha1State& state) {
    md_pad<Sha1Traits>(state);
    for (int i = 0; i < 5; ++i) store_be32(digest + 4 * i, state.chain[i]);
    state = Sha1State{};
}
