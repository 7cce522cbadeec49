// The bytes of a log or list as the program reads them: UTF-8 (or plain
// ASCII, or bytes in a code page, passed on as they are), with a UTF-8
// byte-order mark dropped, or UTF-16 in either byte order turned into
// UTF-8. Windows tools write UTF-16: Notepad's "Unicode", PowerShell 5's
// redirection and Export-Csv. UTF-16 shows itself by its byte-order mark,
// or without one by a NUL in every other byte of the first bytes, as
// text of ASCII characters has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class TextEncoding : std::uint8_t { kUndecided, kBytes, kUtf8WithMark, kUtf16Le, kUtf16Be };

class TextDecoder {
public:
    // Bytes held before the encoding is decided, unless the text ends
    // sooner.
    static constexpr std::size_t kDecisionBytes = 512;
    // What stands for a code unit that is no character (half a surrogate
    // pair, an odd last byte): U+FFFD in UTF-8.
    static constexpr const char* kReplacement = "\xEF\xBF\xBD";

    // Appends to `out` the text of the next `size` bytes.
    void feed(const char* data, std::size_t size, std::string& out);
    // The end of the bytes: appends what was held back.
    void finish(std::string& out);

    TextEncoding encoding() const { return encoding_; }
    bool utf16() const { return encoding_ == TextEncoding::kUtf16Le || encoding_ == TextEncoding::kUtf16Be; }
    // Code units that came out as kReplacement.
    std::uint64_t undecodable() const { return undecodable_; }

private:
    void decide();
    void decode_utf16(const unsigned char* data, std::size_t size, std::string& out);
    void put_code_point(std::uint32_t code_point, std::string& out);
    void put_replacement(std::string& out);

    TextEncoding encoding_ = TextEncoding::kUndecided;
    std::string held_;             // bytes before the decision
    unsigned char odd_byte_ = 0;   // the first byte of a code unit cut by a read
    bool has_odd_byte_ = false;
    std::uint16_t high_ = 0;       // a high surrogate waiting for its low half
    std::uint64_t undecodable_ = 0;
};
