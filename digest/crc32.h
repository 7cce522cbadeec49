// CRC-32 of IEEE 802.3 (reflected 0xEDB88320). The caller starts the running
// value at 0xFFFFFFFF and complements it at the end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using CrcText = std::array<char, 9>;  // 8 upper-case hex digits and a terminator

std::uint32_t crc32_update(std::size_t length, std::uint32_t value, const void* data);
CrcText crc_text(std::uint32_t value);
