// MD5 over sixteen strings at once. Every lanes kernel this CPU can run must
// leave each chain as the single-chain portable kernel leaves it over the
// same string, whatever the other lanes hold and however many blocks each
// lane has (none included); whole digests must be Python's.
#include "digest/md5_lanes.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "tests/support/reference.h"
#include "tests/unit/engine_testing.h"

namespace {

class Md5LanesKernel : public ::testing::TestWithParam<Kernel<Md5LanesBlocks>> {};

TEST_P(Md5LanesKernel, EachLaneMatchesTheSingleChainKernel) {
    std::mt19937 random(16);
    // Block counts per lane: all equal, all different with idle lanes,
    // one long lane among short ones.
    const std::vector<std::array<std::uint32_t, kMd5Lanes>> cases = {
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
        {0, 1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 0},
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 300},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& blocks : cases) {
        const std::size_t stride = 300 * 64 + 8;  // lanes start off block and word alignment
        std::vector<std::uint8_t> data(kMd5Lanes * stride);
        for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
        std::uint32_t chains[kMd5Lanes][4];
        std::uint32_t expected[kMd5Lanes][4];
        for (std::size_t lane = 0; lane < kMd5Lanes; ++lane) {
            for (int i = 0; i < 4; ++i) chains[lane][i] = expected[lane][i] = static_cast<std::uint32_t>(random());
            md5_blocks_portable(expected[lane], data.data() + 1 + lane * stride, blocks[lane]);
        }
        GetParam().run(chains, data.data() + 1, stride, blocks.data());
        for (std::size_t lane = 0; lane < kMd5Lanes; ++lane) {
            for (int i = 0; i < 4; ++i) EXPECT_EQ(chains[lane][i], expected[lane][i]) << "lane " << lane << " word " << i;
        }
    }
}

// Strings of every length class around the padding, through the lanes
// pass (sixteen strings) and through the one-by-one path (two).
TEST_P(Md5LanesKernel, GivesPythonsDigests) {
    const std::size_t lengths[kMd5Lanes] = {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 1000, 4103, 65536, 70001, 3, 9};
    const std::size_t stride = 70016;
    std::vector<std::uint8_t> data(kMd5Lanes * stride);
    std::vector<std::vector<std::uint8_t>> strings;
    for (std::size_t lane = 0; lane < kMd5Lanes; ++lane) {
        strings.push_back(pattern_bytes(lengths[lane], static_cast<std::uint32_t>(lane)));
        std::copy(strings.back().begin(), strings.back().end(), data.begin() + static_cast<std::ptrdiff_t>(lane * stride));
    }
    const std::vector<ReferenceDigests> expected = reference_digests_of_each(strings);
    ScopedKernels pinned(with_kernel(&DigestKernels::md5_lanes, GetParam()));
    for (std::size_t count : {kMd5Lanes, std::size_t{2}}) {
        const std::vector<Md5Text> texts = md5_of_lanes(data.data(), stride, std::span(lengths).first(count));
        ASSERT_EQ(texts.size(), count);
        for (std::size_t lane = 0; lane < count; ++lane) {
            EXPECT_EQ(texts[lane].data(), expected[lane].md5) << count << " strings, " << lengths[lane] << " bytes";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKernel, Md5LanesKernel, ::testing::ValuesIn(md5_lanes_kernels()),
                         [](const auto& info) { return test_name_of(info.param.name); });

}  // namespace
