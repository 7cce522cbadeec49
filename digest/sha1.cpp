#include "digest/sha1.h"

#include <bit>
#include <cstring>

#include "digest/dispatch.h"

Sha1State RunSha1;
Sha1DigestBytes Sha1Digest;

namespace {

constexpr std::uint32_t kInitialChain[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

std::uint32_t load_be32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           bytes[3];
}

void store_be32(std::uint8_t* bytes, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(word >> (24 - 8 * i));
}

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

void count_bytes(Sha1State& state, std::size_t length) {
    std::uint64_t bits = (std::uint64_t{state.bits_high} << 32) | state.bits_low;
    bits += static_cast<std::uint64_t>(length) << 3;
    state.bits_low = static_cast<std::uint32_t>(bits);
    state.bits_high = static_cast<std::uint32_t>(bits >> 32);
}

std::size_t pending_bytes(const Sha1State& state) {
    return (state.bits_low >> 3) % 64;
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
    if (length == 0) return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const Sha1Blocks blocks = digest_kernels().sha1.run;
    std::size_t pending = pending_bytes(state);
    count_bytes(state, length);

    if (pending > 0) {
        const std::size_t take = length < 64 - pending ? length : 64 - pending;
        std::memcpy(state.block + pending, bytes, take);
        bytes += take;
        length -= take;
        pending += take;
        if (pending < 64) return;
        blocks(state.chain, state.block, 1);
    }
    // Whole blocks are read where they lie (never written); only a tail is buffered.
    blocks(state.chain, bytes, length / 64);
    std::memcpy(state.block, bytes + (length & ~std::size_t{63}), length % 64);
}

void sha1_final(std::uint8_t digest[20], Sha1State& state) {
    const std::size_t pending = pending_bytes(state);

    // The pad is 0x80, zeros up to 56 mod 64, then the bit count, high word first.
    std::uint8_t tail[128] = {};
    std::memcpy(tail, state.block, pending);
    tail[pending] = 0x80;
    const std::size_t tail_size = pending < 56 ? 64 : 128;
    store_be32(tail + tail_size - 8, state.bits_high);
    store_be32(tail + tail_size - 4, state.bits_low);
    digest_kernels().sha1.run(state.chain, tail, tail_size / 64);

    for (int i = 0; i < 5; ++i) store_be32(digest + 4 * i, state.chain[i]);
    state = Sha1State{};
}

void start_sha1() {
    Sha1Digest.fill(0);
    sha1_init(RunSha1);
}
