#include "jobs/escaped_name.h"

namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string escape_of(unsigned char c) {
    switch (c) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: break;
    }
    static const char kHex[] = "0123456789ABCDEF";
    return std::string("\\x") + kHex[c >> 4] + kHex[c & 0x0F];
}

}  // namespace

std::string escaped_name(std::string_view name) {
    bool plain = true;
    for (char c : name) plain = plain && !is_control(static_cast<unsigned char>(c));
    if (plain) return std::string(name);
    std::string text;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (is_control(byte)) {
            text += escape_of(byte);
        } else if (c == '\\') {
            text += "\\\\";
        } else {
            text += c;
        }
    }
    return text;
}
