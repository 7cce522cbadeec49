// Shared by the engine tests: ways of handing one message to an engine in
// pieces (every way must give the digest of the whole message), and kernels
// as test parameters.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "digest/dispatch.h"

struct FeedingPlan {
    std::string label;
    std::vector<std::size_t> pieces;  // lengths of the update calls, summing to the message length
    std::size_t misalign;             // offset of the message from an aligned start
};

inline std::vector<std::size_t> fixed_pieces(std::size_t length, std::size_t piece) {
    std::vector<std::size_t> pieces;
    for (; length > piece; length -= piece) pieces.push_back(piece);
    pieces.push_back(length);
    return pieces;
}

// Mostly short pieces with the occasional long one, so that pending bytes
// and direct whole-block runs alternate.
inline std::vector<std::size_t> random_pieces(std::size_t length, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::size_t> pieces;
    while (length > 0) {
        const std::size_t limit = random() % 4 == 0 ? 4096 : 80;
        const std::size_t piece = std::min<std::size_t>(length, random() % (limit + 1));
        pieces.push_back(piece);
        length -= piece;
    }
    return pieces;
}

// Whole, byte by byte, fixed pieces around the block size and the chunk
// size, and random splits, each from a differently misaligned source.
inline std::vector<FeedingPlan> feeding_plans(std::size_t length) {
    std::vector<FeedingPlan> plans;
    plans.push_back({"whole", {length}, 0});
    plans.push_back({"bytes", fixed_pieces(length, 1), 1});
    for (std::size_t piece : {63, 64, 65, 127, 128, 129, 65536}) {
        plans.push_back({"pieces of " + std::to_string(piece), fixed_pieces(length, piece), piece % 8});
    }
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        plans.push_back({"random split " + std::to_string(seed), random_pieces(length, seed), seed + 4});
    }
    return plans;
}

// Calls update(pointer, length) for each piece of `plan` over a copy of
// `message` placed `plan.misalign` bytes into a buffer.
template <class Update>
void feed(const std::vector<std::uint8_t>& message, const FeedingPlan& plan, Update update) {
    std::vector<std::uint8_t> buffer(plan.misalign + message.size());
    std::copy(message.begin(), message.end(), buffer.begin() + static_cast<std::ptrdiff_t>(plan.misalign));
    const std::uint8_t* next = buffer.data() + plan.misalign;
    for (std::size_t piece : plan.pieces) {
        update(next, piece);
        next += piece;
    }
}

inline std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Kernels print by name in test messages...
template <class Fn>
void PrintTo(const Kernel<Fn>& kernel, std::ostream* out) {
    *out << kernel.name;
}

// ...and name the tests ("vpclmul-avx512" -> "vpclmul_avx512").
inline std::string test_name_of(const char* kernel_name) {
    std::string name = kernel_name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}
