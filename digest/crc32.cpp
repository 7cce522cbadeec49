#include "digest/crc32.h"

#include <array>

#include "digest/bytes.h"
#include "digest/dispatch.h"
#include "digest/text.h"

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320;  // reflected 0x04C11DB7

using CrcTable = std::array<std::uint32_t, 256>;

// table[0] is the classic byte table. table[k][n] is the CRC of byte n
// followed by k zero bytes, which lets one pass fold sixteen bytes at once:
// byte j of a sixteen-byte run goes through table[15 - j].
constexpr std::array<CrcTable, 16> make_tables() {
    std::array<CrcTable, 16> tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        tables[0][n] = c;
    }
    for (std::size_t k = 1; k < 16; ++k) {
        for (std::uint32_t n = 0; n < 256; ++n) {
            const std::uint32_t prev = tables[k - 1][n];
            tables[k][n] = (prev >> 8) ^ tables[0][prev & 0xFF];
        }
    }
    return tables;
}

constexpr std::array<CrcTable, 16> kTables = make_tables();

// The four bytes of `word` (low byte first in the stream), looked up in the
// tables for stream positions `first`, first + 1, first + 2, first + 3.
std::uint32_t fold_word(std::uint32_t word, int first) {
    return kTables[15 - first][word & 0xFF] ^ kTables[14 - first][(word >> 8) & 0xFF] ^
           kTables[13 - first][(word >> 16) & 0xFF] ^ kTables[12 - first][word >> 24];
}

}  // namespace

std::uint32_t crc32_portable(std::uint32_t value, const std::uint8_t* data, std::size_t length) {
    for (; length >= 16; length -= 16, data += 16) {
        const std::uint32_t later = fold_word(load_le32(data + 4), 4) ^ fold_word(load_le32(data + 8), 8) ^
                                    fold_word(load_le32(data + 12), 12);
        value = fold_word(load_le32(data) ^ value, 0) ^ later;
    }
    for (; length > 0; --length, ++data) value = kTables[0][(value ^ *data) & 0xFF] ^ (value >> 8);
    return value;
}

std::uint32_t crc32_update(std::size_t length, std::uint32_t value, const void* data) {
    if (length == 0) return value;
    return digest_kernels().crc32.run(value, static_cast<const std::uint8_t*>(data), length);
}

CrcText crc_text(std::uint32_t value) {
    std::uint8_t bytes[4];
    store_be32(bytes, value);  // most significant digit first
    return hex_text(bytes);
}
