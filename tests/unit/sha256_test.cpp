#include "digest/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "tests/support/reference.h"
#include "tests/unit/sha2_test_util.h"

using namespace sha2_test;

// Names the kernel in test output.
void PrintTo(const Sha256Kernel& kernel, std::ostream* out) { *out << kernel.name; }

namespace {

std::string sha256_hex(std::span<const std::uint8_t> data, const FeedPlan& plan = {}) {
    Sha256State state;
    sha256_reset(state);
    feed(data, plan, [&](const std::uint8_t* p, std::size_t n) { sha256_update(state, p, n); });
    char text[65];
    sha256_text(state, text);
    return std::string(text);
}

std::vector<Sha256Kernel> supported_kernels() {
    std::vector<Sha256Kernel> kernels;
    for (const Sha256Kernel& kernel : sha256_kernels()) {
        if (kernel.supported) kernels.push_back(kernel);
    }
    return kernels;
}

// Each test runs once per kernel this CPU supports, with the engine pinned
// to it.
class Sha256Engine : public ::testing::TestWithParam<Sha256Kernel> {
protected:
    Sha256KernelPin pin_{GetParam().blocks};
};

struct KnownAnswer {
    std::string message;
    const char* digest;
};

TEST_P(Sha256Engine, GivesTheKnownAnswers) {
    const KnownAnswer answers[] = {
        {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
        {kAbc, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {k448Bits, "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
        {k896Bits, "CF5B16A778AF8380036CE59E7B0492370B249B11E8F07A51AFAC45037AFEE9D1"},
        {kMillionA, "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
        // A digest whose first byte is below 0x10 keeps its leading zero.
        {std::string(16, 'a'), "0C0BEACEF8877BBF2416EB00F2B5DC96354E26DD1DF5517320459B1236860F8C"},
    };
    for (const KnownAnswer& answer : answers) {
        const auto bytes = bytes_of(answer.message);
        for (const FeedPlan& plan : {FeedPlan{"whole", {}}, FeedPlan{"p100_300_500_380", {100, 300, 500, 380}}}) {
            EXPECT_EQ(sha256_hex(bytes, plan), answer.digest)
                << answer.message.size() << " bytes, " << plan.name;
        }
    }
}

// Every split of every edge length gives the coreutils digest.
TEST_P(Sha256Engine, ChunkingNeverChangesTheDigest) {
    for (std::size_t length : kEdgeLengths) {
        const auto data = pattern_bytes(length, static_cast<std::uint32_t>(length));
        const std::string expected = edge_digest("sha256", length, data);
        for (const FeedPlan& plan : feed_plans()) {
            EXPECT_EQ(sha256_hex(data, plan), expected) << length << " bytes, " << plan.name;
        }
    }
}

TEST_P(Sha256Engine, LeavesTheCallersBytesAlone) {
    const auto original = pattern_bytes(1000, 7);
    auto data = original;
    Sha256State state;
    sha256_reset(state);
    sha256_update(state, data.data() + 3, 70);   // fills the block and a pending part
    sha256_update(state, data.data() + 73, 900);  // completes it, whole blocks, a remainder
    EXPECT_EQ(data, original);
}

// The kernel alone on every block count up to a few pairs and groups,
// from an odd address, against the portable kernel.
TEST_P(Sha256Engine, KernelMatchesThePortableOneForEveryBlockCount) {
    const auto data = pattern_bytes(1 + 64 * 11, 5);
    for (std::size_t blocks = 0; blocks <= 11; ++blocks) {
        std::uint32_t expected[8], actual[8];
        for (int i = 0; i < 8; ++i) expected[i] = actual[i] = static_cast<std::uint32_t>(0x9e3779b9u * (i + 1));
        sha256_blocks_portable(expected, data.data() + 1, blocks);
        GetParam().blocks(actual, data.data() + 1, blocks);
        EXPECT_TRUE(std::equal(expected, expected + 8, actual)) << blocks << " blocks";
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, Sha256Engine, ::testing::ValuesIn(supported_kernels()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Sha256Kernels, PortableComesLastAndTheFirstSupportedIsActive) {
    const auto kernels = sha256_kernels();
    ASSERT_FALSE(kernels.empty());
    EXPECT_EQ(kernels.back().blocks, &sha256_blocks_portable);
    EXPECT_TRUE(kernels.back().supported);
    EXPECT_EQ(active_sha256_blocks(), supported_kernels().front().blocks);
}

TEST(Sha256Kernels, PinLastsForItsScope) {
    const Sha256Blocks before = active_sha256_blocks();
    {
        Sha256KernelPin pin(sha256_blocks_portable);
        EXPECT_EQ(active_sha256_blocks(), &sha256_blocks_portable);
    }
    EXPECT_EQ(active_sha256_blocks(), before);
}

// Python's hashlib on random data of a random length, against every kernel.
TEST(Sha256Reference, AgreesWithPython) {
    const std::size_t length = random_pieces(11, 1, 200000)[0];
    const auto data = pattern_bytes(length, 11);
    const std::string expected = reference_digest("sha256", data);
    for (const Sha256Kernel& kernel : supported_kernels()) {
        Sha256KernelPin pin(kernel.blocks);
        EXPECT_EQ(sha256_hex(data, {"random", random_pieces(11, 20, 20000)}), expected)
            << kernel.name << ", " << length << " bytes";
    }
}

// The length field holds the full 64-bit bit count: a stream two bytes
// short of 4 GiB (62 of them pending) crosses 2^32 bytes in one update. The
// expected digest comes from the padded blocks written out by hand.
TEST(Sha256Count, CarriesPastFourGibibytes) {
    Sha256State state;
    sha256_reset(state);
    state.bits = ((std::uint64_t{1} << 32) - 2) * 8;
    const std::uint8_t tail[5] = {1, 2, 3, 4, 5};
    sha256_update(state, tail, sizeof tail);
    EXPECT_EQ(state.bits, ((std::uint64_t{1} << 32) + 3) * 8);
    std::uint8_t digest[32];
    sha256_final(state, digest);

    std::uint8_t first[64] = {};
    first[62] = 1;
    first[63] = 2;
    std::uint8_t last[64] = {3, 4, 5, 0x80};
    const std::uint8_t length_field[8] = {0, 0, 0, 8, 0, 0, 0, 0x18};  // (2^32 + 3) * 8
    std::copy(std::begin(length_field), std::end(length_field), last + 56);
    Sha256State expected;
    sha256_reset(expected);
    sha256_block(expected, first);
    sha256_block(expected, last);
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t word = std::uint32_t{digest[4 * i]} << 24 | std::uint32_t{digest[4 * i + 1]} << 16 |
                                   std::uint32_t{digest[4 * i + 2]} << 8 | digest[4 * i + 3];
        EXPECT_EQ(word, expected.chain[i]) << "word " << i;
    }
}

}  // namespace
