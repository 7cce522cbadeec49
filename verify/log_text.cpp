#include "verify/log_text.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

std::optional<HashAlgorithm> algorithm_of_hex_length(std::size_t length) {
    // Eight hex digits alone are no sign of a CRC-32: a log that holds one
    // says so.
    for (const AlgorithmRow& row : kAlgorithmTable) {
        if (row.algorithm != HashAlgorithm::kCrc32 && row.hex_digits() == length) return row.algorithm;
    }
    return std::nullopt;
}

std::optional<HashAlgorithm> algorithm_of_label(std::string_view label) {
    // The spellings the tools use: dcfldd and dc3dd "sha256", coreutils'
    // --tag "SHA256", OpenSSL 3 "SHA2-256", the report "SHA-256".
    struct Spelling {
        std::string_view text;
        HashAlgorithm algorithm;
    };
    static constexpr Spelling kSpellings[] = {
        {"MD5", HashAlgorithm::kMd5},          {"SHA1", HashAlgorithm::kSha1},
        {"SHA-1", HashAlgorithm::kSha1},       {"SHA256", HashAlgorithm::kSha256},
        {"SHA-256", HashAlgorithm::kSha256},   {"SHA2-256", HashAlgorithm::kSha256},
        {"SHA384", HashAlgorithm::kSha384},    {"SHA-384", HashAlgorithm::kSha384},
        {"SHA2-384", HashAlgorithm::kSha384},  {"SHA512", HashAlgorithm::kSha512},
        {"SHA-512", HashAlgorithm::kSha512},   {"SHA2-512", HashAlgorithm::kSha512},
        {"CRC32", HashAlgorithm::kCrc32},      {"CRC-32", HashAlgorithm::kCrc32},
    };
    for (const Spelling& s : kSpellings) {
        if (equal_ignoring_case(label, s.text)) return s.algorithm;
    }
    return std::nullopt;
}

bool is_digest_of(std::string_view hex, HashAlgorithm algorithm) {
    if (hex.size() != hex_length(algorithm)) return false;
    for (char c : hex) {
        if (!is_hex_digit(c)) return false;
    }
    return true;
}

void LineScanner::skip_blanks() {
    while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
}

bool LineScanner::blanks() {
    std::size_t start = at_;
    skip_blanks();
    return at_ > start;
}

bool LineScanner::literal(std::string_view expected) {
    if (text_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
}

bool LineScanner::digits() {
    std::size_t start = at_;
    while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
    return at_ > start;
}

bool LineScanner::number(std::uint64_t& value) {
    constexpr std::uint64_t kMax = ~std::uint64_t{0};
    std::size_t i = at_;
    std::uint64_t v = 0;
    for (; i < text_.size() && is_digit(text_[i]); ++i) {
        unsigned digit = static_cast<unsigned>(text_[i] - '0');
        if (v > (kMax - digit) / 10) return false;
        v = v * 10 + digit;
    }
    if (i == at_) return false;
    at_ = i;
    value = v;
    return true;
}

bool LineScanner::grouped_number(std::uint64_t& value) {
    std::size_t start = at_;
    std::uint64_t v = 0;
    if (!number(v)) return false;
    while (at_ + 1 < text_.size() && text_[at_] == ',' && is_digit(text_[at_ + 1])) {
        std::size_t group_start = ++at_;
        std::uint64_t group = 0;
        // A group is three digits, so v * 1000 + group must still fit.
        if (!number(group) || at_ - group_start != 3 || v > (~std::uint64_t{0} - group) / 1000) {
            at_ = start;
            return false;
        }
        v = v * 1000 + group;
    }
    value = v;
    return true;
}

bool LineScanner::hex(std::string_view& digits) {
    std::size_t i = at_;
    while (i < text_.size() && is_hex_digit(text_[i])) ++i;
    if (i == at_) return false;
    digits = text_.substr(at_, i - at_);
    at_ = i;
    return true;
}

bool LineScanner::up_to(std::string_view stop, std::string_view& taken) {
    std::size_t found = text_.find(stop, at_);
    if (found == std::string_view::npos) return false;
    taken = text_.substr(at_, found - at_);
    at_ = found;
    return true;
}
