// The text the line splitter sees, for the harnesses that model its lines:
// the log's bytes decoded as the program decodes them (a UTF-8 mark
// dropped, UTF-16 as UTF-8).
#pragma once

#include <string>
#include <string_view>

#include "verify/text_decoder.h"

inline std::string decoded(std::string_view bytes) {
    TextDecoder decoder;
    std::string text;
    decoder.feed(bytes.data(), bytes.size(), text);
    decoder.finish(text);
    return text;
}
