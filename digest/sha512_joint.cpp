// SHA-384 and SHA-512 of one stream in one pass: the portable kernel, and
// the x86 one for CPUs with AVX2 but without AVX-512.
#include "digest/dispatch.h"

#define SHA512_JOINT_TARGET
#include "digest/sha512_joint_rounds.h"

void joint_sha384_sha512_blocks_portable(std::uint64_t sha384[8], std::uint64_t sha512[8], const std::uint8_t* data,
                                         std::size_t blocks) {
    joint_scalar_blocks(sha384, sha512, data, blocks);
}

#if defined(__x86_64__)

void joint_sha384_sha512_blocks_avx2(std::uint64_t sha384[8], std::uint64_t sha512[8], const std::uint8_t* data,
                                     std::size_t blocks) {
    sha512_blocks_avx2(sha384, data, blocks);
    sha512_blocks_avx2(sha512, data, blocks);
}

#endif
