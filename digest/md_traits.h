// Each block engine's traits for the frame of md_frame.h: its block and
// length sizes, bit counter, how the length is written and which kernel
// compresses its blocks. Shared by the engines' own files and by the joint
// updates (joint_update.cpp), which feed several of them at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "digest/bytes.h"
#include "digest/dispatch.h"
#include "digest/md5.h"
#include "digest/md_frame.h"
#include "digest/sha1.h"
#include "digest/sha256.h"
#include "digest/sha512.h"

// MD5: the bit count is 64 bits in two 32-bit halves; the length goes in
// low word first.
struct Md5Traits : SplitCountTraits<Md5State, 64, 8> {
    static void write_length(std::uint8_t* at, const State& state) {
        store_le32(at, state.bits_low);
        store_le32(at + 4, state.bits_high);
    }

    static Md5Blocks kernel() { return digest_kernels().md5.run; }
};

// SHA-1: the same count as MD5; the length goes in high word first.
struct Sha1Traits : SplitCountTraits<Sha1State, 64, 8> {
    static void write_length(std::uint8_t* at, const State& state) {
        store_be32(at, state.bits_high);
        store_be32(at + 4, state.bits_low);
    }

    static Sha1Blocks kernel() { return digest_kernels().sha1.run; }
};

// SHA-256: one 64-bit bit count; the length goes in high byte first.
struct Sha256Traits {
    using State = Sha256State;
    static constexpr std::size_t kBlockSize = 64;
    static constexpr std::size_t kLengthSize = 8;

    static std::size_t pending(const State& state) { return (state.bits >> 3) % kBlockSize; }
    static void count(State& state, std::size_t bytes) { state.bits += static_cast<std::uint64_t>(bytes) << 3; }
    static void write_length(std::uint8_t* at, const State& state) { store_be64(at, state.bits); }
    static Sha256Blocks kernel() { return digest_kernels().sha256.run; }
};

// SHA-512 and SHA-384: a 128-bit bit count in two 64-bit halves; the length
// goes in high half first, each half high byte first.
struct Sha512Traits : SplitCountTraits<Sha512State, 128, 16> {
    static void write_length(std::uint8_t* at, const State& state) {
        store_be64(at, state.bits_high);
        store_be64(at + 8, state.bits_low);
    }

    static Sha512Blocks kernel() { return digest_kernels().sha512.run; }
};
