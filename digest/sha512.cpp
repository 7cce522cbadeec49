// SHA-512 and SHA-384: the portable block kernel, the buffering and padding
// around any kernel, and the digest texts.
#include "digest/sha512.h"

#include <bit>
#include <cstring>

#include "digest/bytes.h"
#include "digest/dispatch.h"
#include "digest/text.h"
#include "digest/md_traits.h"

// Shared with the accelerated kernels.
constexpr std::uint64_t kSha512RoundConstants[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

namespace {

constexpr std::uint64_t kSha512InitialChain[8] = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
};

constexpr std::uint64_t kSha384InitialChain[8] = {
    0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
    0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4,
};

std::uint64_t big_sigma0(std::uint64_t x) { return std::rotr(x, 28) ^ std::rotr(x, 34) ^ std::rotr(x, 39); }
std::uint64_t big_sigma1(std::uint64_t x) { return std::rotr(x, 14) ^ std::rotr(x, 18) ^ std::rotr(x, 41); }
std::uint64_t small_sigma0(std::uint64_t x) { return std::rotr(x, 1) ^ std::rotr(x, 8) ^ (x >> 7); }
std::uint64_t small_sigma1(std::uint64_t x) { return std::rotr(x, 19) ^ std::rotr(x, 61) ^ (x >> 6); }
std::uint64_t choose(std::uint64_t x, std::uint64_t y, std::uint64_t z) { return (x & (y ^ z)) ^ z; }

// One round with the working variables named by position: the caller
// rotates the names instead of moving eight values every round. `b_xor_c`
// carries b ^ c from round to round: it is the previous round's a ^ b, which
// spares one operation of the majority function.
inline void one_round(std::uint64_t a, std::uint64_t b, std::uint64_t& d, std::uint64_t e, std::uint64_t f,
                      std::uint64_t g, std::uint64_t& h, std::uint64_t& b_xor_c, std::uint64_t k_plus_w) {
    const std::uint64_t t1 = h + big_sigma1(e) + choose(e, f, g) + k_plus_w;
    d += t1;
    const std::uint64_t a_xor_b = a ^ b;
    const std::uint64_t majority = (a_xor_b & b_xor_c) ^ b;
    b_xor_c = a_xor_b;
    h = t1 + big_sigma0(a) + majority;
}

// The next sixteen schedule words, in place over the previous sixteen.
void expand_schedule(std::uint64_t w[16]) {
    for (int j = 0; j < 16; ++j) {
        w[j] += small_sigma1(w[(j + 14) % 16]) + w[(j + 9) % 16] + small_sigma0(w[(j + 1) % 16]);
    }
}

void compress_block(std::uint64_t chain[8], const std::uint8_t* data) {
    std::uint64_t w[16];
    for (int j = 0; j < 16; ++j) w[j] = load_be64(data + 8 * j);
    std::uint64_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];
    std::uint64_t e = chain[4], f = chain[5], g = chain[6], h = chain[7];
    std::uint64_t b_xor_c = b ^ c;
    for (int t = 0; t < 80; t += 16) {
        if (t > 0) expand_schedule(w);
        for (int j = 0; j < 16; j += 8) {
            const std::uint64_t* k = kSha512RoundConstants + t + j;
            one_round(a, b, d, e, f, g, h, b_xor_c, k[0] + w[j]);
            one_round(h, a, c, d, e, f, g, b_xor_c, k[1] + w[j + 1]);
            one_round(g, h, b, c, d, e, f, b_xor_c, k[2] + w[j + 2]);
            one_round(f, g, a, b, c, d, e, b_xor_c, k[3] + w[j + 3]);
            one_round(e, f, h, a, b, c, d, b_xor_c, k[4] + w[j + 4]);
            one_round(d, e, g, h, a, b, c, b_xor_c, k[5] + w[j + 5]);
            one_round(c, d, f, g, h, a, b, b_xor_c, k[6] + w[j + 6]);
            one_round(b, c, e, f, g, h, a, b_xor_c, k[7] + w[j + 7]);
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

void reset_with(Sha512State& state, const std::uint64_t (&initial)[8]) {
    std::memcpy(state.chain, initial, sizeof state.chain);
    state.bits_low = 0;
    state.bits_high = 0;
    std::memset(state.block, 0, sizeof state.block);
}

// The digest: the first `words` chain words, each high byte first.
void write_digest(const Sha512State& state, int words, std::uint8_t* digest) {
    for (int i = 0; i < words; ++i) store_be64(digest + 8 * i, state.chain[i]);
}

}  // namespace

void sha512_blocks_portable(std::uint64_t chain[8], const std::uint8_t* data, std::size_t blocks) {
    for (std::size_t i = 0; i < blocks; ++i) compress_block(chain, data + 128 * i);
}

void sha384_reset(Sha512State& state) { reset_with(state, kSha384InitialChain); }

void sha512_reset(Sha512State& state) { reset_with(state, kSha512InitialChain); }

void sha512_block(Sha512State& state, const std::uint8_t block[128]) {
    digest_kernels().sha512.run(state.chain, block, 1);
}

void sha512_update(Sha512State& state, const void* data, std::size_t length) {
    md_update<Sha512Traits>(state, data, length);
}

void sha512_pad(Sha512State& state) { md_pad<Sha512Traits>(state); }

void sha512_final(Sha512State& state, std::uint8_t digest[64]) {
    sha512_pad(state);
    write_digest(state, 8, digest);
}

void sha384_final(Sha512State& state, std::uint8_t digest[48]) {
    sha512_pad(state);
    write_digest(state, 6, digest);
}

void sha512_text(Sha512State& state, char* text) {
    if (text == nullptr) {
        state = Sha512State{};
        return;
    }
    std::uint8_t digest[64];
    sha512_final(state, digest);
    write_hex(digest, sizeof digest, text);
}

void sha384_text(Sha512State& state, char* text) {
    if (text == nullptr) {
        state = Sha512State{};
        return;
    }
    std::uint8_t digest[48];
    sha384_final(state, digest);
    write_hex(digest, sizeof digest, text);
}
