// The text forms of the program's numbers: digests in upper-case hex with
// leading zeros kept, and counts in decimal with comma-grouped digits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// "1,234,567"; a minus sign before a negative count. No blanks, no leading
// zeros.
std::string count_text(std::int64_t value);

// Writes 2 * `count` digits and a terminating NUL at `text`.
inline void write_hex(const std::uint8_t* bytes, std::size_t count, char* text) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < count; ++i) {
        *text++ = kDigits[bytes[i] >> 4];
        *text++ = kDigits[bytes[i] & 0x0F];
    }
    *text = '\0';
}

// The text of `kBytes` digest bytes and its terminator.
template <std::size_t kBytes>
using HexText = std::array<char, 2 * kBytes + 1>;

template <std::size_t kBytes>
HexText<kBytes> hex_text(const std::uint8_t (&bytes)[kBytes]) {
    HexText<kBytes> text;
    write_hex(bytes, kBytes, text.data());
    return text;
}

template <std::size_t kBytes>
HexText<kBytes> hex_text(const std::array<std::uint8_t, kBytes>& bytes) {
    HexText<kBytes> text;
    write_hex(bytes.data(), kBytes, text.data());
    return text;
}
