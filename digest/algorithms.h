// The table of the digest algorithms the program computes, one row each:
// how the report and the logs name it, how long its digest is, the option
// that asks for it, its bit of sha2_select, and its engine in one call
// shape. Everything outside digest/ that varies with the algorithm reads it
// here instead of switching on it. A new algorithm is one HashAlgorithm
// value, one row below, and its engine files with their Calls struct
// (engine_calls.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "digest/engine_calls.h"

// In the order the report lists the digests, as are the rows of
// kAlgorithmTable.
enum class HashAlgorithm : std::uint8_t { kCrc32, kMd5, kSha1, kSha256, kSha384, kSha512 };

struct AlgorithmRow {
    HashAlgorithm algorithm;
    std::string_view report_name;  // "SHA-256", as the report names it
    std::string_view log_name;     // "sha256", as the imaging tools and their logs do
    std::size_t digest_bytes;
    std::string_view option;       // the option that asks for it; "" for the digests every run computes
    std::uint32_t sha2_bit;        // its bit of the command line's sha2_select; 0 outside SHA-2
    // The engine over a state buffer of state_size bytes (aligned to
    // kStateAlignment): init makes a fresh state there, update adds bytes,
    // final writes the digest_bytes of the digest and spends the state.
    std::size_t state_size;
    void (*init)(void* state);
    void (*update)(void* state, const void* data, std::size_t length);
    void (*final)(void* state, std::uint8_t* digest);

    constexpr std::size_t hex_digits() const { return 2 * digest_bytes; }
};

// Every state buffer has a cache line of its own, so that engines fed on
// different threads never write to one line.
inline constexpr std::size_t kStateAlignment = 64;

// A row whose engine is the one `Calls` adapts.
template <class Calls>
constexpr AlgorithmRow algorithm_row_of(HashAlgorithm algorithm, std::string_view report_name,
                                        std::string_view log_name, std::size_t digest_bytes, std::string_view option,
                                        std::uint32_t sha2_bit) {
    static_assert(alignof(typename Calls::State) <= kStateAlignment);
    return {algorithm,
            report_name,
            log_name,
            digest_bytes,
            option,
            sha2_bit,
            sizeof(typename Calls::State),
            &table_init<Calls>,
            &table_update<Calls>,
            &table_final<Calls>};
}

inline constexpr AlgorithmRow kAlgorithmTable[] = {
    algorithm_row_of<Crc32Calls>(HashAlgorithm::kCrc32, "CRC-32", "crc32", 4, "-C", 0),
    algorithm_row_of<Md5Calls>(HashAlgorithm::kMd5, "MD5", "md5", 16, "", 0),
    algorithm_row_of<Sha1Calls>(HashAlgorithm::kSha1, "SHA-1", "sha1", 20, "", 0),
    algorithm_row_of<Sha256Calls>(HashAlgorithm::kSha256, "SHA-256", "sha256", 32, "-256", 0x04),
    algorithm_row_of<Sha384Calls>(HashAlgorithm::kSha384, "SHA-384", "sha384", 48, "-384", 0x08),
    algorithm_row_of<Sha512Calls>(HashAlgorithm::kSha512, "SHA-512", "sha512", 64, "-512", 0x10),
};

inline constexpr std::size_t kHashAlgorithmCount = std::size(kAlgorithmTable);

constexpr std::size_t algorithm_index(HashAlgorithm algorithm) { return static_cast<std::size_t>(algorithm); }

constexpr const AlgorithmRow& row_of(HashAlgorithm algorithm) { return kAlgorithmTable[algorithm_index(algorithm)]; }

// Each row sits at its algorithm's place.
static_assert([] {
    for (std::size_t i = 0; i < kHashAlgorithmCount; ++i) {
        if (algorithm_index(kAlgorithmTable[i].algorithm) != i) return false;
    }
    return true;
}());

// "MD5", "SHA-1", "SHA-256", ...: the names the report uses.
constexpr std::string_view algorithm_name(HashAlgorithm algorithm) { return row_of(algorithm).report_name; }
// 8, 32, 40, 64, 96, 128: hex digits of a digest.
constexpr std::size_t hex_length(HashAlgorithm algorithm) { return row_of(algorithm).hex_digits(); }
// The command line's SHA-2 choice is a set of these bits (-256, -384, -512).
constexpr std::uint32_t sha2_bit(HashAlgorithm algorithm) { return row_of(algorithm).sha2_bit; }

// The largest digest and engine state of any row.
constexpr std::size_t largest_in_table(std::size_t AlgorithmRow::*field) {
    std::size_t most = 0;
    for (const AlgorithmRow& row : kAlgorithmTable) most = std::max(most, row.*field);
    return most;
}
inline constexpr std::size_t kLargestDigest = largest_in_table(&AlgorithmRow::digest_bytes);
inline constexpr std::size_t kLargestState = largest_in_table(&AlgorithmRow::state_size);

// The upper-case hex text of a finished digest of `algorithm`.
std::string digest_text(HashAlgorithm algorithm, const std::uint8_t* digest);

// One value for each algorithm, looked up by it.
template <class T>
class PerAlgorithm {
public:
    T& operator[](HashAlgorithm algorithm) { return values_[algorithm_index(algorithm)]; }
    const T& operator[](HashAlgorithm algorithm) const { return values_[algorithm_index(algorithm)]; }
    bool operator==(const PerAlgorithm&) const = default;

private:
    std::array<T, kHashAlgorithmCount> values_{};
};
