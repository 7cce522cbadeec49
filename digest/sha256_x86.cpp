// SHA-256 block kernel on the x86 SHA extensions. Only the functions marked
// with a target attribute use them; the file is otherwise plain x86-64. The
// dispatcher only picks it when the CPU has SHA, SSSE3 and SSE4.1.
#if defined(__x86_64__)

#include "digest/dispatch.h"
#include "digest/sha256_x86_rounds.h"

SHA_NI_TARGET void sha256_blocks_sha_ni(std::uint32_t chain[8], const std::uint8_t* data, std::size_t blocks) {
    sha_ni_blocks<Sha256Lanes>(chain, data, blocks);
}

#endif
