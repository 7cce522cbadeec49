// The 64 steps of MD5 (RFC 1321) as templates over the step number, for
// MD5 alone (md5.cpp) and for the kernels that run an MD5 chain beside other
// work over the same block (md5_joint_rounds.h): they call md5_step<0> to
// md5_step<63> in order, the latter with the other work between the steps.
// With the step number a constant, every table lookup below folds away.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "digest/bytes.h"

namespace md5_steps {

// T[i] = floor(2^32 * |sin(i + 1)|).
constexpr std::uint32_t kSine[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

// Rotation of step i: row i / 16, column i % 4.
constexpr int kRotation[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The message word that step i adds.
constexpr int message_word(int i) {
    switch (i / 16) {
        case 0: return i;
        case 1: return (5 * i + 1) % 16;
        case 2: return (3 * i + 5) % 16;
        default: return (7 * i) % 16;
    }
}

// The message word of step I plus its constant: the part of a step that
// does not wait for the chain, and that two chains over one block share.
template <int I>
[[gnu::always_inline]] inline std::uint32_t step_input(const std::uint8_t* block) {
    return ::load_le32(block + 4 * message_word(I)) + kSine[I];
}

// Step I on the working variables v = {a, b, c, d}: it replaces v[-I mod 4],
// and the three after it (cyclically) play b, c and d, so the caller never
// moves values between steps. `input` is step_input<I>. A step is a chain
// of dependent operations through b, so the round functions keep the part
// that waits for b as short as they can: the message word and constant are
// added to a first, and whatever needs only c and d is formed before b.
template <int I>
[[gnu::always_inline]] inline void md5_step(std::uint32_t v[4], std::uint32_t input) {
    constexpr int at = (4 - I % 4) % 4;
    std::uint32_t& a = v[at];
    const std::uint32_t b = v[(at + 1) % 4], c = v[(at + 2) % 4], d = v[(at + 3) % 4];
    a += input;
    if constexpr (I < 16) {
        a += d ^ (b & (c ^ d));
    } else if constexpr (I < 32) {
        a += c & ~d;  // the two halves of G never share a bit
        a += b & d;
    } else if constexpr (I < 48) {
        a += b ^ (c ^ d);
    } else {
        a += c ^ (b | ~d);
    }
    a = std::rotl(a, kRotation[I / 16][I % 4]) + b;
}

}  // namespace md5_steps
