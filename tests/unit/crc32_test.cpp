#include "digest/crc32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>

#include "digest/dispatch.h"
#include "tests/support/reference.h"
#include "tests/unit/engine_testing.h"

namespace {

// One bit at a time, straight from the definition of the reflected CRC: an
// oracle that shares neither tables nor folding constants with the kernels.
std::uint32_t crc_bit_by_bit(std::uint32_t value, const std::uint8_t* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        value ^= data[i];
        for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ (0xEDB88320u & (0u - (value & 1)));
    }
    return value;
}

std::string finished_text(std::uint32_t value) {
    return std::string(crc_text(~value).data());
}

std::string crc_fed_by(const std::vector<std::uint8_t>& message, const FeedingPlan& plan) {
    std::uint32_t value = 0xFFFFFFFF;
    feed(message, plan, [&](const std::uint8_t* data, std::size_t length) { value = crc32_update(length, value, data); });
    return finished_text(value);
}

// Two random lengths (each costs a python3 start); the bitwise oracle covers
// the short ones.
std::vector<std::size_t> cross_check_lengths() {
    std::mt19937 random(802);
    return {random() % 1000, random() % 300000};
}

const std::string& python_crc32(std::size_t length) {
    static std::map<std::size_t, std::string> known;
    auto found = known.find(length);
    if (found == known.end()) {
        found =
            known.emplace(length, reference_digest("crc32", pattern_bytes(length, static_cast<std::uint32_t>(length))))
                .first;
    }
    return found->second;
}

class CrcKernel : public ::testing::TestWithParam<Kernel<Crc32Kernel>> {
protected:
    static DigestKernels with_param() {
        DigestKernels kernels = digest_kernels();
        kernels.crc32 = GetParam();
        return kernels;
    }
    ScopedKernels pinned_{with_param()};
};

TEST_P(CrcKernel, GivesTheCheckValueAndTheEmptyValue) {
    EXPECT_EQ(crc_fed_by(bytes_of("123456789"), {"whole", {9}, 0}), "CBF43926");
    EXPECT_EQ(crc_fed_by({}, {"whole", {0}, 0}), "00000000");
    EXPECT_EQ(crc32_update(0, 0x12345678, nullptr), 0x12345678u);
}

// Every length up to past the widest kernel's thresholds, from every
// alignment, starting from an arbitrary running value.
TEST_P(CrcKernel, MatchesTheBitwiseDefinitionAtEveryLength) {
    const std::vector<std::uint8_t> bytes = pattern_bytes(1200 + 64, 99);
    std::mt19937 random(3);
    for (std::size_t offset = 0; offset < 64; offset += 13) {
        for (std::size_t length = 0; length <= 1200; ++length) {
            const std::uint32_t start = static_cast<std::uint32_t>(random());
            const std::uint8_t* data = bytes.data() + offset;
            ASSERT_EQ(crc32_update(length, start, data), crc_bit_by_bit(start, data, length))
                << length << " bytes at offset " << offset;
        }
    }
}

TEST_P(CrcKernel, AgreesWithPythonHoweverTheBytesArrive) {
    for (std::size_t length : cross_check_lengths()) {
        const std::vector<std::uint8_t> message = pattern_bytes(length, static_cast<std::uint32_t>(length));
        for (const FeedingPlan& plan : feeding_plans(length)) {
            EXPECT_EQ(crc_fed_by(message, plan), python_crc32(length)) << length << " bytes, " << plan.label;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKernel, CrcKernel, ::testing::ValuesIn(crc32_kernels()),
                         [](const auto& info) { return test_name_of(info.param.name); });

TEST(CrcText, IsEightUpperCaseDigitsWithLeadingZeros) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x00000000, "00000000"}, {0x0000001F, "0000001F"}, {0xFFFFFFFF, "FFFFFFFF"},
        {0x0A0B0C0D, "0A0B0C0D"}, {0xCBF43926, "CBF43926"},
    };
    for (const auto& [value, text] : cases) {
        const CrcText made = crc_text(value);
        EXPECT_EQ(std::string(made.data()), text);
        EXPECT_EQ(made[8], '\0');
    }
}

}  // namespace
