#include "digest/dispatch.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/unit/engine_testing.h"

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
    EXPECT_EQ(active.sha256.name, chosen_name(sha256_kernels()));
    EXPECT_EQ(active.sha512.name, chosen_name(sha512_kernels()));
    EXPECT_EQ(active.crc32.name, chosen_name(crc32_kernels()));
    EXPECT_EQ(active.joint_md5_sha1.name, chosen_name(joint_md5_sha1_kernels()));
    EXPECT_EQ(active.joint_md5_sha256.name, chosen_name(joint_md5_sha256_kernels()));
    EXPECT_EQ(active.joint_md5_sha1_sha256.name, chosen_name(joint_md5_sha1_sha256_kernels()));
    EXPECT_EQ(active.joint_md5_md5.name, chosen_name(joint_md5_md5_kernels()));
    EXPECT_EQ(active.joint_md5_md5_sha1.name, chosen_name(joint_md5_md5_sha1_kernels()));
    EXPECT_EQ(active.joint_sha384_sha512.name, chosen_name(joint_sha384_sha512_kernels()));
    EXPECT_EQ(active.paired_md5_sha1.name, chosen_name(paired_md5_sha1_kernels()));
    EXPECT_EQ(active.md5_lanes.name, chosen_name(md5_lanes_kernels()));
}

TEST(Dispatch, ListsStartWithThePortableKernels) {
    EXPECT_EQ(md5_kernels().front().run, &md5_blocks_portable);
    EXPECT_EQ(sha1_kernels().front().run, &sha1_blocks_portable);
    EXPECT_EQ(sha256_kernels().front().run, &sha256_blocks_portable);
    EXPECT_EQ(sha512_kernels().front().run, &sha512_blocks_portable);
    EXPECT_EQ(crc32_kernels().front().run, &crc32_portable);
    EXPECT_EQ(joint_md5_sha1_kernels().front().run, &joint_md5_sha1_blocks_portable);
    EXPECT_EQ(joint_md5_sha256_kernels().front().run, &joint_md5_sha256_blocks_portable);
    EXPECT_EQ(joint_md5_sha1_sha256_kernels().front().run, &joint_md5_sha1_sha256_blocks_portable);
    EXPECT_EQ(joint_md5_md5_kernels().front().run, &joint_md5_md5_blocks_portable);
    EXPECT_EQ(joint_md5_md5_sha1_kernels().front().run, &joint_md5_md5_sha1_blocks_portable);
    EXPECT_EQ(joint_sha384_sha512_kernels().front().run, &joint_sha384_sha512_blocks_portable);
    EXPECT_EQ(paired_md5_sha1_kernels().front().run, &paired_md5_sha1_blocks_portable);
    EXPECT_EQ(md5_lanes_kernels().front().run, &md5_lanes_blocks_portable);
}

TEST(Dispatch, PinnedKernelsLastAsLongAsTheirScope) {
    const DigestKernels before = digest_kernels();
    {
        DigestKernels pinned = before;
        pinned.crc32 = crc32_kernels().front();
        pinned.sha1 = sha1_kernels().front();
        pinned.sha256 = sha256_kernels().front();
        pinned.sha512 = sha512_kernels().front();
        ScopedKernels pin(pinned);
        EXPECT_EQ(digest_kernels().crc32.run, &crc32_portable);
        EXPECT_EQ(digest_kernels().sha1.run, &sha1_blocks_portable);
        EXPECT_EQ(digest_kernels().sha256.run, &sha256_blocks_portable);
        EXPECT_EQ(digest_kernels().sha512.run, &sha512_blocks_portable);
    }
    EXPECT_EQ(digest_kernels().crc32.run, before.crc32.run);
    EXPECT_EQ(digest_kernels().sha1.run, before.sha1.run);
    EXPECT_EQ(digest_kernels().sha256.run, before.sha256.run);
    EXPECT_EQ(digest_kernels().sha512.run, before.sha512.run);
}

// MD5, SHA-1 and SHA-256 kernels share one function type, so only the
// field tells them apart: pinning one engine leaves the others alone.
TEST(Dispatch, PinningOneEngineLeavesTheOthers) {
    const DigestKernels before = digest_kernels();
    ScopedKernels pin(with_kernel(&DigestKernels::sha256, sha256_kernels().front()));
    EXPECT_EQ(digest_kernels().sha256.run, &sha256_blocks_portable);
    EXPECT_EQ(digest_kernels().md5.run, before.md5.run);
    EXPECT_EQ(digest_kernels().sha1.run, before.sha1.run);
    EXPECT_EQ(digest_kernels().sha512.run, before.sha512.run);
    EXPECT_EQ(digest_kernels().crc32.run, before.crc32.run);
}

}  // namespace
