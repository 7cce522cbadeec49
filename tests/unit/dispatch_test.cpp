#include "digest/dispatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

template <class Fn>
std::string chosen_name(std::span<const Kernel<Fn>> kernels) {
#if defined(SEGMATCH_PORTABLE_ONLY)
    return kernels.front().name;
#else
    return kernels.back().name;  // the lists run from portable to fastest
#endif
}

TEST(Dispatch, ChoosesTheFastestKernelOrThePortableOneWhenBuiltSo) {
    const DigestKernels& active = digest_kernels();
    EXPECT_EQ(active.md5.name, chosen_name(md5_kernels()));
    EXPECT_EQ(active.sha1.name, chosen_name(sha1_kernels()));
    EXPECT_EQ(active.crc32.name, chosen_name(crc32_kernels()));
}

TEST(Dispatch, ListsStartWithThePortableKernels) {
    EXPECT_EQ(md5_kernels().front().run, &md5_blocks_portable);
    EXPECT_EQ(sha1_kernels().front().run, &sha1_blocks_portable);
    EXPECT_EQ(crc32_kernels().front().run, &crc32_portable);
}

TEST(Dispatch, PinnedKernelsLastAsLongAsTheirScope) {
    const DigestKernels before = digest_kernels();
    {
        DigestKernels pinned = before;
        pinned.crc32 = crc32_kernels().front();
        pinned.sha1 = sha1_kernels().front();
        ScopedKernels pin(pinned);
        EXPECT_EQ(digest_kernels().crc32.run, &crc32_portable);
        EXPECT_EQ(digest_kernels().sha1.run, &sha1_blocks_portable);
    }
    EXPECT_EQ(digest_kernels().crc32.run, before.crc32.run);
    EXPECT_EQ(digest_kernels().sha1.run, before.sha1.run);
}

}  // namespace
