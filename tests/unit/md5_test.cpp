#include "digest/md5.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "digest/dispatch.h"
#include "tests/support/reference.h"
#include "tests/unit/engine_testing.h"

namespace {

std::string text_of(const Md5Text& text) {
    return std::string(text.data());
}

std::string md5_fed_by(const std::vector<std::uint8_t>& message, const FeedingPlan& plan) {
    Md5State state;
    md5_init(state);
    feed(message, plan, [&](const std::uint8_t* data, std::size_t length) { md5_update(state, data, length); });
    md5_final(state);
    return text_of(md5_text(state));
}

std::string md5_of(const std::vector<std::uint8_t>& message) {
    return md5_fed_by(message, {"whole", {message.size()}, 0});
}

// Lengths at the padding edges and a random one spanning several chunks
// (few: each costs a python3 start).
std::vector<std::size_t> cross_check_lengths() {
    std::vector<std::size_t> lengths{55, 56, 64};
    std::mt19937 random(1321);
    lengths.push_back(random() % 300000);
    return lengths;
}

// Python's digest of pattern_bytes(length, length), asked once per length.
const std::string& python_md5(std::size_t length) {
    static std::map<std::size_t, std::string> known;
    auto found = known.find(length);
    if (found == known.end()) {
        found = known.emplace(length, reference_digest("md5", pattern_bytes(length, static_cast<std::uint32_t>(length))))
                    .first;
    }
    return found->second;
}

class Md5Kernel : public ::testing::TestWithParam<Kernel<Md5Blocks>> {
protected:
    ScopedKernels pinned_{with_kernel(&DigestKernels::md5, GetParam())};
};

TEST_P(Md5Kernel, MatchesRfc1321TestSuite) {
    const std::pair<const char*, const char*> suite[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& [message, digest] : suite) EXPECT_EQ(md5_of(bytes_of(message)), digest) << '"' << message << '"';
}

TEST_P(Md5Kernel, AgreesWithPythonHoweverTheBytesArrive) {
    for (std::size_t length : cross_check_lengths()) {
        const std::vector<std::uint8_t> message = pattern_bytes(length, static_cast<std::uint32_t>(length));
        for (const FeedingPlan& plan : feeding_plans(length)) {
            EXPECT_EQ(md5_fed_by(message, plan), python_md5(length)) << length << " bytes, " << plan.label;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKernel, Md5Kernel, ::testing::ValuesIn(md5_kernels()),
                         [](const auto& info) { return test_name_of(info.param.name); });

TEST(Md5Stream, EmptyStreamGivesTheEmptyDigestWithLeadingZeros) {
    Md5State state;
    md5_init(state);
    EXPECT_EQ(text_of(md5_text(state)), std::string(32, '0'));  // no digest before md5_final
    md5_final(state);
    EXPECT_EQ(text_of(md5_text(state)), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(Md5Count, CarriesFromTheLowWordIntoTheHighWord) {
    Md5State state;
    md5_init(state);
    state.bits_low = 0xFFFFFE00;  // a whole number of blocks, nothing pending
    const std::vector<std::uint8_t> bytes(200, 0x5A);
    md5_update(state, bytes.data(), bytes.size());
    EXPECT_EQ(state.bits_low, 0x00000440u);  // 0xFFFFFE00 + 1600, modulo 2^32
    EXPECT_EQ(state.bits_high, 1u);
    EXPECT_EQ(std::vector<std::uint8_t>(state.block, state.block + 8), std::vector<std::uint8_t>(8, 0x5A));
}

// A stream past 2^32 bits (512 MiB), in chunks as the jobs feed it. The
// expected digest came from both md5sum and Python's hashlib.
TEST(Md5Count, StreamPastFourGigabitsHasTheReferenceDigest) {
    const std::size_t length = (std::size_t{1} << 29) + 65536 + 7;
    const std::vector<std::uint8_t> chunk(65536, 0xA5);
    Md5State state;
    md5_init(state);
    for (std::size_t left = length; left > 0;) {
        const std::size_t piece = std::min(left, chunk.size());
        md5_update(state, chunk.data(), piece);
        left -= piece;
    }
    EXPECT_EQ(state.bits_high, 1u);
    md5_final(state);
    EXPECT_EQ(text_of(md5_text(state)), "1416FC58119A627A27BB8C910E6AB4A0");
}

}  // namespace
