#include "digest/sha1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>

#include "digest/dispatch.h"
#include "tests/support/reference.h"
#include "tests/unit/engine_testing.h"

namespace {

// The digest as the jobs print it: each byte with "%02X".
std::string hex_of(const std::uint8_t* digest) {
    std::string text;
    char pair[3];
    for (int i = 0; i < 20; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", digest[i]);
        text += pair;
    }
    return text;
}

std::string sha1_fed_by(const std::vector<std::uint8_t>& message, const FeedingPlan& plan) {
    Sha1State state;
    sha1_init(state);
    feed(message, plan, [&](const std::uint8_t* data, std::size_t length) { sha1_update(state, data, length); });
    std::uint8_t digest[20];
    sha1_final(digest, state);
    return hex_of(digest);
}

std::string sha1_of(const std::vector<std::uint8_t>& message) {
    return sha1_fed_by(message, {"whole", {message.size()}, 0});
}

// Lengths at the padding edges and a random one spanning several chunks
// (few: each costs a python3 start).
std::vector<std::size_t> cross_check_lengths() {
    std::vector<std::size_t> lengths{55, 56, 64};
    std::mt19937 random(1801);
    lengths.push_back(random() % 300000);
    return lengths;
}

const std::string& python_sha1(std::size_t length) {
    static std::map<std::size_t, std::string> known;
    auto found = known.find(length);
    if (found == known.end()) {
        found =
            known.emplace(length, reference_digest("sha1", pattern_bytes(length, static_cast<std::uint32_t>(length))))
                .first;
    }
    return found->second;
}

class Sha1Kernel : public ::testing::TestWithParam<Kernel<Sha1Blocks>> {
protected:
    ScopedKernels pinned_{with_kernel(&DigestKernels::sha1, GetParam())};
};

TEST_P(Sha1Kernel, MatchesFips180Examples) {
    const std::pair<std::vector<std::uint8_t>, const char*> examples[] = {
        {bytes_of(""), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {bytes_of("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {bytes_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"), "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {std::vector<std::uint8_t>(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
    };
    for (const auto& [message, digest] : examples) EXPECT_EQ(sha1_of(message), digest) << message.size() << " bytes";
}

TEST_P(Sha1Kernel, AgreesWithPythonHoweverTheBytesArrive) {
    for (std::size_t length : cross_check_lengths()) {
        const std::vector<std::uint8_t> message = pattern_bytes(length, static_cast<std::uint32_t>(length));
        for (const FeedingPlan& plan : feeding_plans(length)) {
            EXPECT_EQ(sha1_fed_by(message, plan), python_sha1(length)) << length << " bytes, " << plan.label;
        }
    }
}

// Whole blocks are hashed straight from the caller's memory; none of it may
// be written, whether a block was pending before the call or not.
TEST_P(Sha1Kernel, LeavesTheCallersBytesAsTheyWere) {
    const std::vector<std::uint8_t> original = pattern_bytes(300, 7);
    for (std::size_t pending : {0, 10}) {
        std::vector<std::uint8_t> chunk = original;
        Sha1State state;
        sha1_init(state);
        sha1_update(state, original.data(), pending);
        sha1_update(state, chunk.data(), chunk.size());
        EXPECT_EQ(chunk, original) << pending << " bytes pending";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKernel, Sha1Kernel, ::testing::ValuesIn(sha1_kernels()),
                         [](const auto& info) { return test_name_of(info.param.name); });

TEST(Sha1Stream, InitSetsTheChainAndFinalClearsTheState) {
    Sha1State state;
    sha1_init(state);
    EXPECT_EQ(state.chain[0], 0x67452301u);
    EXPECT_EQ(state.chain[4], 0xC3D2E1F0u);

    sha1_update(state, "abc", 3);
    Sha1DigestBytes digest{};
    sha1_final(digest.data(), state);
    EXPECT_EQ(hex_of(digest.data()), "A9993E364706816ABA3E25717850C26C9CD0D89D");

    const Sha1State cleared{};
    EXPECT_EQ(std::memcmp(&state, &cleared, sizeof cleared), 0);
}

TEST(Sha1Count, CarriesFromTheLowWordIntoTheHighWord) {
    Sha1State state;
    sha1_init(state);
    state.bits_low = 0xFFFFFE00;
    const std::vector<std::uint8_t> bytes(200, 0x5A);
    sha1_update(state, bytes.data(), bytes.size());
    EXPECT_EQ(state.bits_low, 0x00000440u);
    EXPECT_EQ(state.bits_high, 1u);
}

// Past 2^32 bits (512 MiB) in 64 KiB chunks; the expected digest came from
// both sha1sum and Python's hashlib.
TEST(Sha1Count, StreamPastFourGigabitsHasTheReferenceDigest) {
    const std::size_t length = (std::size_t{1} << 29) + 65536 + 7;
    const std::vector<std::uint8_t> chunk(65536, 0xA5);
    Sha1State state;
    sha1_init(state);
    for (std::size_t left = length; left > 0;) {
        const std::size_t piece = std::min(left, chunk.size());
        sha1_update(state, chunk.data(), piece);
        left -= piece;
    }
    EXPECT_EQ(state.bits_high, 1u);
    Sha1DigestBytes digest{};
    sha1_final(digest.data(), state);
    EXPECT_EQ(hex_of(digest.data()), "3383FC50E9F6CDA9AADF3C504F8EF675C02E0957");
}

}  // namespace
