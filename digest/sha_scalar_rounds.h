// SHA-1 (FIPS 180-1) and SHA-256 (FIPS 180-2) in scalar registers, one block
// in groups of four rounds that a kernel can spread among other work
// (md5_joint.cpp puts them between MD5 steps; the class's shape is
// described in md5_joint_rounds.h). sha1.cpp and sha256.cpp keep their own loops
// for the digests alone.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "digest/sha256.h"

namespace {

// Round T of each digest with the working variables named by position in v
// (v[0] is a at round 0): a round writes only the variables whose values
// change, and the names move on by one place a round instead of the values.
// From round 16 on, the schedule word replaces the one sixteen before it in
// w, a ring of sixteen words.
struct Sha1Rounds {
    static constexpr int kWords = 5;
    static constexpr int kRounds = 80;

    // The round adds into the variable that plays e, which becomes the next
    // round's a, and rotates b in place.
    template <int T>
    [[gnu::always_inline]] static void round(std::uint32_t v[5], std::uint32_t w[16]) {
        constexpr int at = (5 - T % 5) % 5;
        const std::uint32_t a = v[at], c = v[(at + 2) % 5], d = v[(at + 3) % 5];
        std::uint32_t& b = v[(at + 1) % 5];
        std::uint32_t& e = v[(at + 4) % 5];
        std::uint32_t word = w[T % 16];
        if constexpr (T >= 16) {
            word = std::rotl(w[(T + 13) % 16] ^ w[(T + 8) % 16] ^ w[(T + 2) % 16] ^ word, 1);
            w[T % 16] = word;
        }
        if constexpr (T < 20) {
            e += (d ^ (b & (c ^ d))) + 0x5A827999;
        } else if constexpr (T < 40) {
            e += (b ^ c ^ d) + 0x6ED9EBA1;
        } else if constexpr (T < 60) {
            e += ((b & c) | (d & (b | c))) + 0x8F1BBCDC;
        } else {
            e += (b ^ c ^ d) + 0xCA62C1D6;
        }
        e += std::rotl(a, 5) + word;
        b = std::rotl(b, 30);
    }
};

struct Sha256Rounds {
    static constexpr int kWords = 8;
    static constexpr int kRounds = 64;

    // The round writes the variables that play d and h.
    template <int T>
    [[gnu::always_inline]] static void round(std::uint32_t v[8], std::uint32_t w[16]) {
        constexpr int at = (8 - T % 8) % 8;
        const std::uint32_t a = v[at], b = v[(at + 1) % 8], c = v[(at + 2) % 8];
        const std::uint32_t e = v[(at + 4) % 8], f = v[(at + 5) % 8], g = v[(at + 6) % 8];
        std::uint32_t& d = v[(at + 3) % 8];
        std::uint32_t& h = v[(at + 7) % 8];
        std::uint32_t word = w[T % 16];
        if constexpr (T >= 16) {
            const std::uint32_t w15 = w[(T + 1) % 16], w2 = w[(T + 14) % 16];
            const std::uint32_t sigma0 = std::rotr(w15, 7) ^ std::rotr(w15, 18) ^ (w15 >> 3);
            const std::uint32_t sigma1 = std::rotr(w2, 17) ^ std::rotr(w2, 19) ^ (w2 >> 10);
            word += sigma1 + w[(T + 9) % 16] + sigma0;
            w[T % 16] = word;
        }
        const std::uint32_t big_sigma1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
        const std::uint32_t t1 = h + word + kSha256RoundConstants[T] + (g ^ (e & (f ^ g))) + big_sigma1;
        d += t1;
        const std::uint32_t big_sigma0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
        h = t1 + big_sigma0 + ((a & b) | (c & (a | b)));
    }
};

// One chain of either digest. After all rounds the names are back in place
// (80 is a multiple of 5, 64 of 8).
template <class Rounds>
class ScalarSha {
public:
    static constexpr int kGroups = Rounds::kRounds / 4;

    explicit ScalarSha(const std::uint32_t* chain) {
        for (int i = 0; i < Rounds::kWords; ++i) chain_[i] = chain[i];
    }

    void store(std::uint32_t* chain) const {
        for (int i = 0; i < Rounds::kWords; ++i) chain[i] = chain_[i];
    }

    void begin(const std::uint8_t* block) {
        for (int i = 0; i < 16; ++i) {
            const std::uint8_t* p = block + 4 * i;
            w_[i] = std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
        }
        for (int i = 0; i < Rounds::kWords; ++i) v_[i] = chain_[i];
    }

    template <int G>
    [[gnu::always_inline]] void group() {
        Rounds::template round<4 * G>(v_, w_);
        Rounds::template round<4 * G + 1>(v_, w_);
        Rounds::template round<4 * G + 2>(v_, w_);
        Rounds::template round<4 * G + 3>(v_, w_);
    }

    void end() {
        for (int i = 0; i < Rounds::kWords; ++i) chain_[i] += v_[i];
    }

private:
    std::uint32_t chain_[Rounds::kWords];
    std::uint32_t v_[Rounds::kWords];
    std::uint32_t w_[16];
};

using Sha1Scalar = ScalarSha<Sha1Rounds>;
using Sha256Scalar = ScalarSha<Sha256Rounds>;

}  // namespace
