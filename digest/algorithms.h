// The digests the program computes, one row each: how reports and logs
// name them and how long their texts are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class HashAlgorithm : std::uint8_t { kMd5, kSha1, kSha256, kSha384, kSha512 };
inline constexpr std::size_t kHashAlgorithmCount = 5;

// "MD5", "SHA-1", "SHA-256", "SHA-384", "SHA-512": the names the report uses.
std::string_view algorithm_name(HashAlgorithm algorithm);
// 32, 40, 64, 96, 128: hex digits of a digest.
std::size_t hex_length(HashAlgorithm algorithm);

// The command line's SHA-2 choice, as a set of bits (-256, -384, -512).
constexpr std::uint32_t kSha256Bit = 0x04;
constexpr std::uint32_t kSha384Bit = 0x08;
constexpr std::uint32_t kSha512Bit = 0x10;
