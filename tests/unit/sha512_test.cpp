#include "digest/sha512.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "tests/support/reference.h"
#include "tests/unit/sha2_test_util.h"

using namespace sha2_test;

// Names the kernel in test output.
void PrintTo(const Sha512Kernel& kernel, std::ostream* out) { *out << kernel.name; }

namespace {

enum class Variant { sha384, sha512 };

const char* variant_name(Variant variant) { return variant == Variant::sha384 ? "sha384" : "sha512"; }

std::string hex_digest(Variant variant, std::span<const std::uint8_t> data, const FeedPlan& plan = {}) {
    Sha512State state;
    if (variant == Variant::sha384) {
        sha384_reset(state);
    } else {
        sha512_reset(state);
    }
    feed(data, plan, [&](const std::uint8_t* p, std::size_t n) { sha512_update(state, p, n); });
    char text[129];
    if (variant == Variant::sha384) {
        sha384_text(state, text);
    } else {
        sha512_text(state, text);
    }
    return std::string(text);
}

std::vector<Sha512Kernel> supported_kernels() {
    std::vector<Sha512Kernel> kernels;
    for (const Sha512Kernel& kernel : sha512_kernels()) {
        if (kernel.supported) kernels.push_back(kernel);
    }
    return kernels;
}

// Each test runs once per kernel this CPU supports, with the engine pinned
// to it.
class Sha512Engine : public ::testing::TestWithParam<Sha512Kernel> {
protected:
    Sha512KernelPin pin_{GetParam().blocks};
};

struct KnownAnswer {
    Variant variant;
    std::string message;
    const char* digest;
};

TEST_P(Sha512Engine, GivesTheKnownAnswers) {
    const KnownAnswer answers[] = {
        {Variant::sha384, "",
         "38B060A751AC96384CD9327EB1B1E36A21FDB71114BE07434C0CC7BF63F6E1DA274EDEBFE76F65FBD51AD2F14898B95B"},
        {Variant::sha384, kAbc,
         "CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED1631A8B605A43FF5BED8086072BA1E7CC2358BAECA134C825A7"},
        {Variant::sha384, k448Bits,
         "3391FDDDFC8DC7393707A65B1B4709397CF8B1D162AF05ABFE8F450DE5F36BC6B0455A8520BC4E6F5FE95B1FE3C8452B"},
        // Also a digest with a leading zero digit.
        {Variant::sha384, k896Bits,
         "09330C33F71147E83D192FC782CD1B4753111B173B3B05D22FA08086E3B0F712FCC7C71A557E2DB966C3E9FA91746039"},
        {Variant::sha384, kMillionA,
         "9D0E1809716474CB086E834E310A4A1CED149E9C00F248527972CEC5704C2A5B07B8B3DC38ECC4EBAE97DDD87F3D8985"},
        {Variant::sha512, "",
         "CF83E1357EEFB8BDF1542850D66D8007D620E4050B5715DC83F4A921D36CE9CE"
         "47D0D13C5D85F2B0FF8318D2877EEC2F63B931BD47417A81A538327AF927DA3E"},
        {Variant::sha512, kAbc,
         "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
         "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F"},
        {Variant::sha512, k448Bits,
         "204A8FC6DDA82F0A0CED7BEB8E08A41657C16EF468B228A8279BE331A703C335"
         "96FD15C13B1B07F9AA1D3BEA57789CA031AD85C7A71DD70354EC631238CA3445"},
        {Variant::sha512, k896Bits,
         "8E959B75DAE313DA8CF4F72814FC143F8F7779C6EB9F7FA17299AEADB6889018"
         "501D289E4900F7E4331B99DEC4B5433AC7D329EEB6DD26545E96E55B874BE909"},
        {Variant::sha512, kMillionA,
         "E718483D0CE769644E2E42C7BC15B4638E1F98B13B2044285632A803AFA973EB"
         "DE0FF244877EA60A4CB0432CE577C31BEB009C5C2C49AA2E4EADB217AD8CC09B"},
        {Variant::sha512, std::string(15, 'a'),
         "0B6F7FB0679A1EF009D5C8C70551D3B7013A5881B41EC2D597C3CF22E6AA13A1"
         "CF9A925B7A012FEB67956C83B91CC32BEF1DE4CDBC6B2FF0CFFBBA319B54D15E"},
    };
    for (const KnownAnswer& answer : answers) {
        const auto bytes = bytes_of(answer.message);
        for (const FeedPlan& plan : {FeedPlan{"whole", {}}, FeedPlan{"p100_300_500_380", {100, 300, 500, 380}}}) {
            EXPECT_EQ(hex_digest(answer.variant, bytes, plan), answer.digest)
                << variant_name(answer.variant) << ", " << answer.message.size() << " bytes, " << plan.name;
        }
    }
}

// Every split of every edge length gives the coreutils digest.
TEST_P(Sha512Engine, ChunkingNeverChangesTheDigest) {
    for (Variant variant : {Variant::sha384, Variant::sha512}) {
        for (std::size_t length : kEdgeLengths) {
            const auto data = pattern_bytes(length, static_cast<std::uint32_t>(length));
            const std::string expected = edge_digest(variant_name(variant), length, data);
            for (const FeedPlan& plan : feed_plans()) {
                EXPECT_EQ(hex_digest(variant, data, plan), expected)
                    << variant_name(variant) << ", " << length << " bytes, " << plan.name;
            }
        }
    }
}

TEST_P(Sha512Engine, LeavesTheCallersBytesAlone) {
    const auto original = pattern_bytes(2000, 7);
    auto data = original;
    Sha512State state;
    sha512_reset(state);
    sha512_update(state, data.data() + 3, 140);    // fills the block and a pending part
    sha512_update(state, data.data() + 143, 1800);  // completes it, whole blocks, a remainder
    EXPECT_EQ(data, original);
}

// The kernel alone on every block count up to a few pairs and groups,
// from an odd address, against the portable kernel.
TEST_P(Sha512Engine, KernelMatchesThePortableOneForEveryBlockCount) {
    const auto data = pattern_bytes(1 + 128 * 11, 5);
    for (std::size_t blocks = 0; blocks <= 11; ++blocks) {
        std::uint64_t expected[8], actual[8];
        for (int i = 0; i < 8; ++i) expected[i] = actual[i] = 0x0123456789abcdefULL * (i + 1);
        sha512_blocks_portable(expected, data.data() + 1, blocks);
        GetParam().blocks(actual, data.data() + 1, blocks);
        EXPECT_TRUE(std::equal(expected, expected + 8, actual)) << blocks << " blocks";
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, Sha512Engine, ::testing::ValuesIn(supported_kernels()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Sha512Kernels, PortableComesLastAndTheFirstSupportedIsActive) {
    const auto kernels = sha512_kernels();
    ASSERT_FALSE(kernels.empty());
    EXPECT_EQ(kernels.back().blocks, &sha512_blocks_portable);
    EXPECT_TRUE(kernels.back().supported);
    EXPECT_EQ(active_sha512_blocks(), supported_kernels().front().blocks);
}

// Python's hashlib on random data of a random length, against every kernel.
TEST(Sha512Reference, AgreesWithPython) {
    for (Variant variant : {Variant::sha384, Variant::sha512}) {
        const std::uint32_t seed = variant == Variant::sha384 ? 21 : 22;
        const std::size_t length = random_pieces(seed, 1, 200000)[0];
        const auto data = pattern_bytes(length, seed);
        const std::string expected = reference_digest(variant_name(variant), data);
        for (const Sha512Kernel& kernel : supported_kernels()) {
            Sha512KernelPin pin(kernel.blocks);
            EXPECT_EQ(hex_digest(variant, data, {"random", random_pieces(seed, 20, 20000)}), expected)
                << variant_name(variant) << ", " << kernel.name << ", " << length << " bytes";
        }
    }
}

// The low 64 bits of the bit count wrap into the high ones. A stream
// 3 bytes short of 2^61 bytes (125 of them pending) takes 10 more; the
// expected digest comes from the padded blocks written out by hand.
TEST(Sha512Count, CarriesIntoTheHighWord) {
    Sha512State state;
    sha512_reset(state);
    state.bits_low = ~std::uint64_t{0} - 3 * 8 + 1;
    const std::uint8_t tail[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    sha512_update(state, tail, sizeof tail);
    EXPECT_EQ(state.bits_high, 1u);
    EXPECT_EQ(state.bits_low, 7u * 8);
    std::uint8_t digest[64];
    sha512_final(state, digest);

    std::uint8_t first[128] = {};
    first[125] = 1;
    first[126] = 2;
    first[127] = 3;
    std::uint8_t last[128] = {4, 5, 6, 7, 8, 9, 10, 0x80};
    last[119] = 1;     // high word of the count
    last[127] = 0x38;  // low word: 7 bytes = 56 bits
    Sha512State expected;
    sha512_reset(expected);
    sha512_block(expected, first);
    sha512_block(expected, last);
    for (int i = 0; i < 8; ++i) {
        std::uint64_t word = 0;
        for (int j = 0; j < 8; ++j) word = word << 8 | digest[8 * i + j];
        EXPECT_EQ(word, expected.chain[i]) << "word " << i;
    }
}

}  // namespace
