// SHA-256 block kernel on the x86 SHA extensions. Only the functions marked
// with a target attribute use them; the file is otherwise plain x86-64. The
// dispatcher only picks it when the CPU has SHA, SSSE3 and SSE4.1.
#if defined(__x86_64__)

#include <utility>

#include "digest/dispatch.h"
#include "digest/sha256_x86_rounds.h"

namespace {

template <int... G>
[[gnu::always_inline]] SHA256_NI_TARGET inline void all_groups(Sha256Lanes& lanes, std::integer_sequence<int, G...>) {
    (sha256_group<G>(lanes), ...);
}

}  // namespace

SHA256_NI_TARGET void sha256_blocks_sha_ni(std::uint32_t chain[8], const std::uint8_t* data, std::size_t blocks) {
    Sha256Lanes lanes = sha256_lanes_from(chain);
    for (; blocks > 0; --blocks, data += 64) {
        sha256_begin_block(lanes, data);
        all_groups(lanes, std::make_integer_sequence<int, 16>{});
        sha256_end_block(lanes);
    }
    sha256_store_lanes(lanes, chain);
}

#endif
