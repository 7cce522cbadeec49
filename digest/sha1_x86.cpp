// SHA-1 compression on the x86 SHA extensions. The dispatcher only picks it
// when the CPU has SHA, SSSE3 and SSE4.1.
#if defined(__x86_64__)

#include "digest/dispatch.h"
#include "digest/sha1_x86_rounds.h"

SHA_NI_TARGET void sha1_blocks_sha_ni(std::uint32_t chain[5], const std::uint8_t* data, std::size_t blocks) {
    sha_ni_blocks<Sha1Lanes>(chain, data, blocks);
}

#endif
