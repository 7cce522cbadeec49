// SHA-384 and SHA-512 of one stream in one pass: the portable kernel.
#include "digest/dispatch.h"

#define SHA512_PAIR_TARGET
#include "digest/sha512_pair.h"

void sha384_512_blocks_portable(std::uint64_t sha384[8], std::uint64_t sha512[8], const std::uint8_t* data,
                                std::size_t blocks) {
    scalar_pair_blocks(sha384, sha512, data, blocks);
}
