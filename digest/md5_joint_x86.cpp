// MD5 beside SHA-1, SHA-256 or both over the same blocks, on x86 with the SHA
// extensions. The SHA instructions run on other execution units than the
// scalar MD5 steps among which md5_joint_rounds.h spreads them, so the joint
// kernel costs little more than MD5 alone. Needs SHA, SSSE3 and SSE4.1, which the
// dispatcher checks.
#if defined(__x86_64__)

#include "digest/dispatch.h"
#include "digest/sha1_x86_rounds.h"
#include "digest/sha256_x86_rounds.h"

#define MD5_JOINT_TARGET SHA_NI_TARGET
#include "digest/md5_joint_rounds.h"

SHA_NI_TARGET void joint_md5_sha1_blocks_sha_ni(std::uint32_t md5[4], std::uint32_t sha1[5], const std::uint8_t* data,
                                                std::size_t blocks) {
    run_jointly<Sha1Lanes>({md5}, sha1, data, blocks);
}

SHA_NI_TARGET void joint_md5_sha256_blocks_sha_ni(std::uint32_t md5[4], std::uint32_t sha256[8],
                                                  const std::uint8_t* data, std::size_t blocks) {
    run_jointly<Sha256Lanes>({md5}, sha256, data, blocks);
}

SHA_NI_TARGET void joint_md5_sha1_sha256_blocks_sha_ni(std::uint32_t md5[4], std::uint32_t sha1[5],
                                                      std::uint32_t sha256[8], const std::uint8_t* data,
                                                      std::size_t blocks) {
    run_with_two_others<Sha1Lanes, Sha256Lanes>(md5, sha1, sha256, data, blocks);
}

SHA_NI_TARGET void joint_md5_md5_sha1_blocks_sha_ni(std::uint32_t first[4], std::uint32_t second[4],
                                                    std::uint32_t sha1[5], const std::uint8_t* data,
                                                    std::size_t blocks) {
    run_jointly<Sha1Lanes>({first, second}, sha1, data, blocks);
}

SHA_NI_TARGET void paired_md5_sha1_blocks_sha_ni(std::uint32_t md5_a[4], std::uint32_t sha1_a[5],
                                                 const std::uint8_t* data_a, std::uint32_t md5_b[4],
                                                 std::uint32_t sha1_b[5], const std::uint8_t* data_b,
                                                 std::size_t blocks) {
    run_paired<Sha1Lanes>({md5_a, md5_b}, {sha1_a, sha1_b}, {data_a, data_b}, blocks);
}

#endif
