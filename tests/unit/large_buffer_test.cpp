// The big buffers of a job (the pipeline's ring, the window lanes) are
// placed by hand on a large page's bound: every byte asked for must be
// there, whatever the size and wherever the system put the mapping, and
// two live buffers must not share a byte.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace {

TEST(LargeBuffer, EveryByteOfOddSizesIsItsOwn) {
    constexpr std::size_t kLargePage = std::size_t{2} << 20;
    const std::size_t sizes[] = {1, 4095, 65536, kLargePage - 1, kLargePage, kLargePage + 1, 16 * (kLargePage + 192)};
    std::vector<std::unique_ptr<platform::LargeBuffer>> buffers;
    for (std::size_t size : sizes) {
        buffers.push_back(std::make_unique<platform::LargeBuffer>(size));
        std::uint8_t* data = buffers.back()->data();
        for (std::size_t i = 0; i < size; i += 4096) data[i] = static_cast<std::uint8_t>(size + i / 4096);
        data[size - 1] = static_cast<std::uint8_t>(size ^ 0x5a);
    }
    for (std::size_t k = 0; k < buffers.size(); ++k) {
        const std::size_t size = sizes[k];
        const std::uint8_t* data = buffers[k]->data();
        SCOPED_TRACE(size);
        for (std::size_t i = 0; i < size - 1; i += 4096) {
            ASSERT_EQ(data[i], static_cast<std::uint8_t>(size + i / 4096)) << "byte " << i;
        }
        EXPECT_EQ(data[size - 1], static_cast<std::uint8_t>(size ^ 0x5a));
    }
}

}  // namespace
