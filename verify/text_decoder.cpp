#include "verify/text_decoder.h"

#include <algorithm>
#include <string_view>

namespace {

bool starts_with_bytes(const std::string& bytes, std::string_view mark) {
    return bytes.size() >= mark.size() && bytes.compare(0, mark.size(), mark) == 0;
}

// Whether the bytes look like UTF-16 of the given byte order without a
// mark: the high byte of nearly every code unit is NUL, as it is for
// ASCII characters, and the low byte never is. A few characters beyond
// ASCII (a name in Cyrillic) leave most high bytes NUL.
bool looks_utf16(const std::string& bytes, bool little_endian) {
    std::size_t units = std::min(bytes.size(), TextDecoder::kDecisionBytes) / 2;
    if (units < 2) return false;
    std::size_t high_nul = 0;
    for (std::size_t i = 0; i < units; ++i) {
        char low = bytes[2 * i + (little_endian ? 0 : 1)];
        char high = bytes[2 * i + (little_endian ? 1 : 0)];
        if (low == '\0') return false;
        if (high == '\0') ++high_nul;
    }
    return high_nul * 4 >= units * 3;
}

bool is_high_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

void TextDecoder::feed(const char* data, std::size_t size, std::string& out) {
    if (encoding_ == TextEncoding::kUndecided) {
        held_.append(data, size);
        if (held_.size() < kDecisionBytes) return;
        decide();
        std::string held;
        held.swap(held_);
        feed(held.data(), held.size(), out);
        return;
    }
    if (utf16()) {
        decode_utf16(reinterpret_cast<const unsigned char*>(data), size, out);
    } else {
        out.append(data, size);
    }
}

void TextDecoder::finish(std::string& out) {
    if (encoding_ == TextEncoding::kUndecided) {
        decide();
        std::string held;
        held.swap(held_);
        feed(held.data(), held.size(), out);
    }
    if (has_odd_byte_) {
        has_odd_byte_ = false;
        put_replacement(out);
    }
    if (high_ != 0) {
        high_ = 0;
        put_replacement(out);
    }
}

// Decides on the bytes held, and drops the byte-order mark from them.
void TextDecoder::decide() {
    if (starts_with_bytes(held_, "\xEF\xBB\xBF")) {
        encoding_ = TextEncoding::kUtf8WithMark;
        held_.erase(0, 3);
    } else if (starts_with_bytes(held_, "\xFF\xFE")) {
        encoding_ = TextEncoding::kUtf16Le;
        held_.erase(0, 2);
    } else if (starts_with_bytes(held_, "\xFE\xFF")) {
        encoding_ = TextEncoding::kUtf16Be;
        held_.erase(0, 2);
    } else if (looks_utf16(held_, true)) {
        encoding_ = TextEncoding::kUtf16Le;
    } else if (looks_utf16(held_, false)) {
        encoding_ = TextEncoding::kUtf16Be;
    } else {
        encoding_ = TextEncoding::kBytes;
    }
}

void TextDecoder::decode_utf16(const unsigned char* data, std::size_t size, std::string& out) {
    bool little_endian = encoding_ == TextEncoding::kUtf16Le;
    std::size_t i = 0;
    auto next_unit = [&](std::uint32_t& unit) {
        unsigned char first = 0, second = 0;
        if (has_odd_byte_) {
            if (i >= size) return false;
            first = odd_byte_;
            second = data[i++];
            has_odd_byte_ = false;
        } else {
            if (i + 1 >= size) {
                if (i < size) {
                    odd_byte_ = data[i++];
                    has_odd_byte_ = true;
                }
                return false;
            }
            first = data[i];
            second = data[i + 1];
            i += 2;
        }
        unit = little_endian ? first | (second << 8u) : (first << 8u) | second;
        return true;
    };
    std::uint32_t unit = 0;
    while (next_unit(unit)) {
        if (high_ != 0) {
            std::uint32_t high = high_;
            high_ = 0;
            if (is_low_surrogate(unit)) {
                put_code_point(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), out);
                continue;
            }
            put_replacement(out);
        }
        if (is_high_surrogate(unit)) {
            high_ = static_cast<std::uint16_t>(unit);
        } else if (is_low_surrogate(unit)) {
            put_replacement(out);
        } else {
            put_code_point(unit, out);
        }
    }
}

void TextDecoder::put_code_point(std::uint32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void TextDecoder::put_replacement(std::string& out) {
    out += kReplacement;
    ++undecodable_;
}
