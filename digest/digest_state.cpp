#include "digest/digest_state.h"

#include <cstdint>

std::string DigestState::finish_text() {
    std::uint8_t digest[kLargestDigest];
    row_->final(buffer_, digest);
    return digest_text(row_->algorithm, digest);
}
