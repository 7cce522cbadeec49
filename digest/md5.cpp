#include "digest/md5.h"

#include <bit>
#include <cstring>

#include "digest/dispatch.h"

Md5State WholeMd5;
Md5State SegmentMd5;

namespace {

constexpr std::uint32_t kInitialChain[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};

std::uint32_t load_le32(const std::uint8_t* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, 4);
    if constexpr (std::endian::native == std::endian::big) {
        word = (word >> 24) | ((word >> 8) & 0xFF00) | ((word << 8) & 0xFF0000) | (word << 24);
    }
    return word;
}

void store_le32(std::uint8_t* bytes, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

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

// Adds `length` bytes to the 64-bit bit count kept as two 32-bit halves.
void count_bytes(Md5State& state, std::size_t length) {
    std::uint64_t bits = (std::uint64_t{state.bits_high} << 32) | state.bits_low;
    bits += static_cast<std::uint64_t>(length) << 3;
    state.bits_low = static_cast<std::uint32_t>(bits);
    state.bits_high = static_cast<std::uint32_t>(bits >> 32);
}

std::size_t pending_bytes(const Md5State& state) {
    return (state.bits_low >> 3) % 64;
}

char hex_digit(unsigned value) {
    return "0123456789ABCDEF"[value & 0xF];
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
    if (length == 0) return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const Md5Blocks blocks = digest_kernels().md5.run;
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
    // Whole blocks are read where they lie; only a tail is buffered.
    blocks(state.chain, bytes, length / 64);
    std::memcpy(state.block, bytes + (length & ~std::size_t{63}), length % 64);
}

void md5_final(Md5State& state) {
    const std::size_t pending = pending_bytes(state);

    // The pad is 0x80, zeros up to 56 mod 64, then the bit count, low word first.
    std::uint8_t tail[128] = {};
    std::memcpy(tail, state.block, pending);
    tail[pending] = 0x80;
    const std::size_t tail_size = pending < 56 ? 64 : 128;
    store_le32(tail + tail_size - 8, state.bits_low);
    store_le32(tail + tail_size - 4, state.bits_high);
    digest_kernels().md5.run(state.chain, tail, tail_size / 64);

    for (int i = 0; i < 4; ++i) store_le32(state.digest + 4 * i, state.chain[i]);
}

void start_whole_md5() {
    WholeMd5 = Md5State{};
    md5_init(WholeMd5);
}

void start_segment_md5() {
    SegmentMd5 = Md5State{};
    md5_init(SegmentMd5);
}

Md5Text md5_text(const Md5State& state) {
    Md5Text text{};
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = hex_digit(state.digest[i] >> 4);
        text[2 * i + 1] = hex_digit(state.digest[i]);
    }
    return text;
}

Md5Text whole_md5_text() {
    return md5_text(WholeMd5);
}

Md5Text segment_md5_text() {
    return md5_text(SegmentMd5);
}
