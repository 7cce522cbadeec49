#include "digest/md5.h"

#include <bit>
#include <cstring>

#include "digest/bytes.h"
#include "digest/dispatch.h"
#include "digest/text.h"
#include "digest/md_traits.h"

namespace {

constexpr std::uint32_t kInitialChain[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};

// One step is a = b + rotl(a + f(b, c, d) + x + k, s). The step is a chain of
// dependent operations through b, so each function keeps the part that
// waits for b as short as it can: the message word and constant are added to
// a first, and whatever needs only c and d is formed before b is ready.

// F = (b & c) | (~b & d), written as a select: b picks c or d.
inline void step_f(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t xk, int s) {
    a += xk;
    a += d ^ (b & (c ^ d));
    a = std::rotl(a, s) + b;
}

// G = (b & d) | (c & ~d). The two halves never share a bit, so they can be
// added one by one, and c & ~d does not wait for b.
inline void step_g(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t xk, int s) {
    a += xk;
    a += c & ~d;
    a += b & d;
    a = std::rotl(a, s) + b;
}

inline void step_h(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t xk, int s) {
    a += xk;
    a += b ^ (c ^ d);
    a = std::rotl(a, s) + b;
}

inline void step_i(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t xk, int s) {
    a += xk;
    a += c ^ (b | ~d);
    a = std::rotl(a, s) + b;
}

void compress(std::uint32_t chain[4], const std::uint8_t* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = load_le32(block + 4 * i);
    std::uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];

    step_f(a, b, c, d, x[0] + 0xD76AA478, 7);
    step_f(d, a, b, c, x[1] + 0xE8C7B756, 12);
    step_f(c, d, a, b, x[2] + 0x242070DB, 17);
    step_f(b, c, d, a, x[3] + 0xC1BDCEEE, 22);
    step_f(a, b, c, d, x[4] + 0xF57C0FAF, 7);
    step_f(d, a, b, c, x[5] + 0x4787C62A, 12);
    step_f(c, d, a, b, x[6] + 0xA8304613, 17);
    step_f(b, c, d, a, x[7] + 0xFD469501, 22);
    step_f(a, b, c, d, x[8] + 0x698098D8, 7);
    step_f(d, a, b, c, x[9] + 0x8B44F7AF, 12);
    step_f(c, d, a, b, x[10] + 0xFFFF5BB1, 17);
    step_f(b, c, d, a, x[11] + 0x895CD7BE, 22);
    step_f(a, b, c, d, x[12] + 0x6B901122, 7);
    step_f(d, a, b, c, x[13] + 0xFD987193, 12);
    step_f(c, d, a, b, x[14] + 0xA679438E, 17);
    step_f(b, c, d, a, x[15] + 0x49B40821, 22);

    step_g(a, b, c, d, x[1] + 0xF61E2562, 5);
    step_g(d, a, b, c, x[6] + 0xC040B340, 9);
    step_g(c, d, a, b, x[11] + 0x265E5A51, 14);
    step_g(b, c, d, a, x[0] + 0xE9B6C7AA, 20);
    step_g(a, b, c, d, x[5] + 0xD62F105D, 5);
    step_g(d, a, b, c, x[10] + 0x02441453, 9);
    step_g(c, d, a, b, x[15] + 0xD8A1E681, 14);
    step_g(b, c, d, a, x[4] + 0xE7D3FBC8, 20);
    step_g(a, b, c, d, x[9] + 0x21E1CDE6, 5);
    step_g(d, a, b, c, x[14] + 0xC33707D6, 9);
    step_g(c, d, a, b, x[3] + 0xF4D50D87, 14);
    step_g(b, c, d, a, x[8] + 0x455A14ED, 20);
    step_g(a, b, c, d, x[13] + 0xA9E3E905, 5);
    step_g(d, a, b, c, x[2] + 0xFCEFA3F8, 9);
    step_g(c, d, a, b, x[7] + 0x676F02D9, 14);
    step_g(b, c, d, a, x[12] + 0x8D2A4C8A, 20);

    step_h(a, b, c, d, x[5] + 0xFFFA3942, 4);
    step_h(d, a, b, c, x[8] + 0x8771F681, 11);
    step_h(c, d, a, b, x[11] + 0x6D9D6122, 16);
    step_h(b, c, d, a, x[14] + 0xFDE5380C, 23);
    step_h(a, b, c, d, x[1] + 0xA4BEEA44, 4);
    step_h(d, a, b, c, x[4] + 0x4BDECFA9, 11);
    step_h(c, d, a, b, x[7] + 0xF6BB4B60, 16);
    step_h(b, c, d, a, x[10] + 0xBEBFBC70, 23);
    step_h(a, b, c, d, x[13] + 0x289B7EC6, 4);
    step_h(d, a, b, c, x[0] + 0xEAA127FA, 11);
    step_h(c, d, a, b, x[3] + 0xD4EF3085, 16);
    step_h(b, c, d, a, x[6] + 0x04881D05, 23);
    step_h(a, b, c, d, x[9] + 0xD9D4D039, 4);
    step_h(d, a, b, c, x[12] + 0xE6DB99E5, 11);
    step_h(c, d, a, b, x[15] + 0x1FA27CF8, 16);
    step_h(b, c, d, a, x[2] + 0xC4AC5665, 23);

    step_i(a, b, c, d, x[0] + 0xF4292244, 6);
    step_i(d, a, b, c, x[7] + 0x432AFF97, 10);
    step_i(c, d, a, b, x[14] + 0xAB9423A7, 15);
    step_i(b, c, d, a, x[5] + 0xFC93A039, 21);
    step_i(a, b, c, d, x[12] + 0x655B59C3, 6);
    step_i(d, a, b, c, x[3] + 0x8F0CCC92, 10);
    step_i(c, d, a, b, x[10] + 0xFFEFF47D, 15);
    step_i(b, c, d, a, x[1] + 0x85845DD1, 21);
    step_i(a, b, c, d, x[8] + 0x6FA87E4F, 6);
    step_i(d, a, b, c, x[15] + 0xFE2CE6E0, 10);
    step_i(c, d, a, b, x[6] + 0xA3014314, 15);
    step_i(b, c, d, a, x[13] + 0x4E0811A1, 21);
    step_i(a, b, c, d, x[4] + 0xF7537E82, 6);
    step_i(d, a, b, c, x[11] + 0xBD3AF235, 10);
    step_i(c, d, a, b, x[2] + 0x2AD7D2BB, 15);
    step_i(b, c, d, a, x[9] + 0xEB86D391, 21);

    chain[0] += a;
    chain[1] += b;
    chain[2] += c;
    chain[3] += d;
}

}  // namespace

void md5_blocks_portable(std::uint32_t chain[4], const std::uint8_t* data, std::size_t blocks) {
    for (; blocks > 0; --blocks, data += 64) compress(chain, data);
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
