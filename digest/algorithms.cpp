#include "digest/algorithms.h"

#include "digest/text.h"

std::string digest_text(HashAlgorithm algorithm, const std::uint8_t* digest) {
    char text[2 * kLargestDigest + 1];
    write_hex(digest, row_of(algorithm).digest_bytes, text);
    return text;
}
