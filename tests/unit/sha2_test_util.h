// Inputs and feeding plans shared by the SHA-2 engine and adapter tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "tests/support/reference.h"

namespace sha2_test {

inline std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The messages of the FIPS 180 examples.
inline const std::string kAbc = "abc";
inline const std::string k448Bits = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
inline const std::string k896Bits =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
inline const std::string kMillionA(1000000, 'a');

// How one input is split over update calls: piece sizes used in turn and
// repeated; no sizes means a single call. `misalign` shifts the input that
// many bytes off the start of an aligned buffer.
struct FeedPlan {
    std::string name;
    std::vector<std::size_t> pieces;
    std::size_t misalign = 0;
};

inline std::vector<std::size_t> random_pieces(std::uint32_t seed, std::size_t count, std::size_t largest) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> size(0, largest);
    std::vector<std::size_t> pieces(count);
    for (auto& piece : pieces) piece = size(random);
    return pieces;
}

inline std::vector<FeedPlan> feed_plans() {
    return {
        {"whole", {}},
        {"bytes", {1}},
        {"p63", {63}},
        {"p64", {64}},
        {"p65", {65}},
        {"p127", {127}},
        {"p128", {128}},
        {"p129", {129}},
        {"p65536", {65536}},
        {"p100_300_500_380", {100, 300, 500, 380}},
        {"random_small", random_pieces(1, 97, 40)},
        {"random_large", random_pieces(2, 31, 3000)},
        {"misaligned1", random_pieces(3, 53, 300), 1},
        {"misaligned3_whole", {}, 3},
        {"misaligned7", {129}, 7},
    };
}

// Calls update(pointer, size) over `data` as `plan` says, reading from a
// copy placed at the plan's misalignment.
template <class Update>
void feed(std::span<const std::uint8_t> data, const FeedPlan& plan, Update update) {
    std::vector<std::uint64_t> aligned(data.size() / 8 + 2);
    auto* start = reinterpret_cast<std::uint8_t*>(aligned.data()) + plan.misalign;
    if (!data.empty()) std::memcpy(start, data.data(), data.size());
    if (plan.pieces.empty()) {
        update(start, data.size());
        return;
    }
    std::size_t done = 0;
    for (std::size_t i = 0; done < data.size(); ++i) {
        const std::size_t piece = std::min(plan.pieces[i % plan.pieces.size()], data.size() - done);
        update(start + done, piece);
        done += piece;
    }
}

// Input lengths on both sides of the SHA-256 and SHA-512 block edges, and a
// few longer ones that cross many blocks and one 65,536-byte piece.
inline const std::size_t kEdgeLengths[] = {
    0, 1, 55, 56, 57, 63, 64, 65, 111, 112, 113, 119, 120, 127, 128, 129, 191, 255, 256, 1000, 65536 + 129,
};

// Upper-case digest of `data` from coreutils ("sha256", "sha384" or
// "sha512"), a second implementation beside Python's that is cheap enough
// to run for every edge length.
inline std::string coreutils_digest(const std::string& algorithm, std::span<const std::uint8_t> data) {
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/data.bin";
    write_file(path, std::vector<std::uint8_t>(data.begin(), data.end()));
    std::FILE* pipe = popen((algorithm + "sum '" + path + "'").c_str(), "r");
    std::string digest;
    if (pipe) {
        char line[256] = {};
        if (std::fgets(line, sizeof line, pipe)) digest = line;
        pclose(pipe);
    }
    std::remove(path.c_str());
    std::remove(dir.c_str());
    digest = digest.substr(0, digest.find(' '));
    for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return digest;
}

// coreutils_digest of an edge-length input, computed once per process and
// shared by every kernel's run.
inline std::string edge_digest(const std::string& algorithm, std::size_t length, std::span<const std::uint8_t> data) {
    static std::map<std::pair<std::string, std::size_t>, std::string> known;
    auto [place, added] = known.try_emplace({algorithm, length});
    if (added) place->second = coreutils_digest(algorithm, data);
    return place->second;
}

}  // namespace sha2_test
