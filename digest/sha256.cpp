// SHA-256: the portable block kernel, the buffering and padding around any
// kernel, and the digest text.
#include "digest/sha256.h"

#include <bit>
#include <cstring>

#include "digest/bytes.h"
#include "digest/dispatch.h"
#include "digest/text.h"
#include "digest/md_traits.h"

// Shared with the accelerated kernels.
constexpr std::uint32_t kSha256RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

namespace {

constexpr std::uint32_t kInitialChain[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

std::uint32_t big_sigma0(std::uint32_t x) { return std::rotr(x, 2) ^ std::rotr(x, 13) ^ std::rotr(x, 22); }
std::uint32_t big_sigma1(std::uint32_t x) { return std::rotr(x, 6) ^ std::rotr(x, 11) ^ std::rotr(x, 25); }
std::uint32_t small_sigma0(std::uint32_t x) { return std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3); }
std::uint32_t small_sigma1(std::uint32_t x) { return std::rotr(x, 17) ^ std::rotr(x, 19) ^ (x >> 10); }
std::uint32_t choose(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & (y ^ z)) ^ z; }
std::uint32_t majority(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (z & (x | y)); }

// One round with the working variables named by position: the caller
// rotates the names instead of moving eight values every round.
inline void one_round(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t& d, std::uint32_t e,
                      std::uint32_t f, std::uint32_t g, std::uint32_t& h, std::uint32_t k_plus_w) {
    const std::uint32_t t1 = h + big_sigma1(e) + choose(e, f, g) + k_plus_w;
    d += t1;
    h = t1 + big_sigma0(a) + majority(a, b, c);
}

// The next sixteen schedule words, in place over the previous sixteen.
void expand_schedule(std::uint32_t w[16]) {
    for (int j = 0; j < 16; ++j) {
        w[j] += small_sigma1(w[(j + 14) % 16]) + w[(j + 9) % 16] + small_sigma0(w[(j + 1) % 16]);
    }
}

void compress_block(std::uint32_t chain[8], const std::uint8_t* data) {
    std::uint32_t w[16];
    for (int j = 0; j < 16; ++j) w[j] = load_be32(data + 4 * j);
    std::uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];
    std::uint32_t e = chain[4], f = chain[5], g = chain[6], h = chain[7];
    for (int t = 0; t < 64; t += 16) {
        if (t > 0) expand_schedule(w);
        for (int j = 0; j < 16; j += 8) {
            const std::uint32_t* k = kSha256RoundConstants + t + j;
            one_round(a, b, c, d, e, f, g, h, k[0] + w[j]);
            one_round(h, a, b, c, d, e, f, g, k[1] + w[j + 1]);
            one_round(g, h, a, b, c, d, e, f, k[2] + w[j + 2]);
            one_round(f, g, h, a, b, c, d, e, k[3] + w[j + 3]);
            one_round(e, f, g, h, a, b, c, d, k[4] + w[j + 4]);
            one_round(d, e, f, g, h, a, b, c, k[5] + w[j + 5]);
            one_round(c, d, e, f, g, h, a, b, k[6] + w[j + 6]);
            one_round(b, c, d, e, f, g, h, a, k[7] + w[j + 7]);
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

}  // namespace

void sha256_blocks_portable(std::uint32_t chain[8], const std::uint8_t* data, std::size_t blocks) {
    for (std::size_t i = 0; i < blocks; ++i) compress_block(chain, data + 64 * i);
}

void sha256_reset(Sha256State& state) {
    std::memcpy(state.chain, kInitialChain, sizeof state.chain);
    state.bits = 0;
    std::memset(state.block, 0, sizeof state.block);
}

void sha256_block(Sha256State& state, const std::uint8_t block[64]) {
    digest_kernels().sha256.run(state.chain, block, 1);
}

void sha256_update(Sha256State& state, const void* data, std::size_t length) {
    md_update<Sha256Traits>(state, data, length);
}

void sha256_final(Sha256State& state, std::uint8_t digest[32]) {
    md_pad<Sha256Traits>(state);
    for (int i = 0; i < 8; ++i) store_be32(digest + 4 * i, state.chain[i]);
}

void sha256_text(Sha256State& state, char* text) {
    if (text == nullptr) {
        state = Sha256State{};
        return;
    }
    std::uint8_t digest[32];
    sha256_final(state, digest);
    write_hex(digest, sizeof digest, text);
}
