// SHA-1 compression on the x86 SHA extensions. The dispatcher only picks it
// when the CPU has SHA, SSSE3 and SSE4.1.
#if defined(__x86_64__)

#include <utility>

#include "digest/dispatch.h"
#include "digest/sha1_x86_rounds.h"

namespace {

template <int... G>
[[gnu::always_inline]] SHA1_NI_TARGET inline void all_groups(Sha1Lanes& lanes, std::integer_sequence<int, G...>) {
    (sha1_group<G>(lanes), ...);
}

}  // namespace

SHA1_NI_TARGET void sha1_blocks_sha_ni(std::uint32_t chain[5], const std::uint8_t* data, std::size_t blocks) {
    Sha1Lanes lanes = sha1_lanes_from(chain);
    for (; blocks > 0; --blocks, data += 64) {
        sha1_begin_block(lanes, data);
        all_groups(lanes, std::make_integer_sequence<int, 20>{});
        sha1_end_block(lanes);
    }
    sha1_store_lanes(lanes, chain);
}

#endif
