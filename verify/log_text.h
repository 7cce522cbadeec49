// Small text tools shared by the hash-log readers. Character classes are
// those of the "C" locale, whatever locale the process runs in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "verify/log_model.h"

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Blanks, tabs, CR, LF and the other white space of the "C" locale.
inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A table, not comparisons: digits and letters mix at random in a hash, and
// a log of millions of lines would pay for every mispredicted branch.
inline constexpr std::array<bool, 256> kHexDigitTable = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[static_cast<std::size_t>(c)] =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    return table;
}();
inline bool is_hex_digit(char c) { return kHexDigitTable[static_cast<unsigned char>(c)]; }

// Without blanks, tabs, CR and other white space at either end.
std::string_view trim(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);

// The algorithm a digest of this many hex digits comes from, where only one
// fits.
std::optional<HashAlgorithm> algorithm_of_hex_length(std::size_t length);
// The algorithm a log names: "md5", "MD5", "sha1", "SHA-1", "SHA256",
// "SHA-256", "SHA2-256", ... in any letter case.
std::optional<HashAlgorithm> algorithm_of_label(std::string_view label);
// All hex digits and as many as the algorithm's digest has.
bool is_digest_of(std::string_view hex, HashAlgorithm algorithm);

// A cursor over one line for the readers' patterns. Each step either
// consumes what it looks for and says true, or consumes nothing.
class LineScanner {
public:
    explicit LineScanner(std::string_view text) : text_(text) {}

    bool at_end() const { return at_ == text_.size(); }
    std::string_view rest() const { return text_.substr(at_); }

    // Blanks and tabs, none or more / one or more.
    void skip_blanks();
    bool blanks();
    bool literal(std::string_view expected);
    // Decimal digits, at least one, however many.
    bool digits();
    // Decimal digits, at least one; false (nothing consumed) past 64 bits.
    bool number(std::uint64_t& value);
    // The same with "," between groups of digits, as in "10,243".
    bool grouped_number(std::uint64_t& value);
    // A run of hex digits, at least one.
    bool hex(std::string_view& digits);
    // Everything up to (not including) `stop`; false when `stop` is not there.
    bool up_to(std::string_view stop, std::string_view& taken);

private:
    std::string_view text_;
    std::size_t at_ = 0;
};
