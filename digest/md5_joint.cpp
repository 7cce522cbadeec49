// The portable kernels that run MD5 beside a second chain over the same
// blocks, interleaved step by step (md5_joint_rounds.h says why that pays).
#include "digest/dispatch.h"

#define MD5_JOINT_TARGET
#include "digest/md5_joint_rounds.h"
#include "digest/sha_scalar_rounds.h"

void joint_md5_md5_blocks_portable(std::uint32_t first[4], std::uint32_t second[4], const std::uint8_t* data,
                                   std::size_t blocks) {
    run_jointly<NoOtherChain>({first, second}, nullptr, data, blocks);
}

void joint_md5_sha1_blocks_portable(std::uint32_t md5[4], std::uint32_t sha1[5], const std::uint8_t* data,
                                    std::size_t blocks) {
    run_jointly<Sha1Scalar>({md5}, sha1, data, blocks);
}

void joint_md5_sha256_blocks_portable(std::uint32_t md5[4], std::uint32_t sha256[8], const std::uint8_t* data,
                                      std::size_t blocks) {
    run_jointly<Sha256Scalar>({md5}, sha256, data, blocks);
}

// Three chains' working variables do not fit in the scalar registers (one
// pass spilled them and took half again as long as two): MD5 with SHA-1, then
// SHA-256 on its own.
void joint_md5_sha1_sha256_blocks_portable(std::uint32_t md5[4], std::uint32_t sha1[5], std::uint32_t sha256[8],
                                           const std::uint8_t* data, std::size_t blocks) {
    joint_md5_sha1_blocks_portable(md5, sha1, data, blocks);
    sha256_blocks_portable(sha256, data, blocks);
}

void joint_md5_md5_sha1_blocks_portable(std::uint32_t first[4], std::uint32_t second[4], std::uint32_t sha1[5],
                                        const std::uint8_t* data, std::size_t blocks) {
    run_jointly<Sha1Scalar>({first, second}, sha1, data, blocks);
}

// Scalar registers hold one MD5 and one SHA-1 chain at most: the two streams
// go one after the other.
void paired_md5_sha1_blocks_portable(std::uint32_t md5_a[4], std::uint32_t sha1_a[5], const std::uint8_t* data_a,
                                     std::uint32_t md5_b[4], std::uint32_t sha1_b[5], const std::uint8_t* data_b,
                                     std::size_t blocks) {
    joint_md5_sha1_blocks_portable(md5_a, sha1_a, data_a, blocks);
    joint_md5_sha1_blocks_portable(md5_b, sha1_b, data_b, blocks);
}
