#include "digest/text.h"

std::string count_text(std::int64_t value) {
    // The magnitude as unsigned, so that the smallest 64-bit value has one too.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                        : static_cast<std::uint64_t>(value);
    char text[32];
    char* start = text + sizeof text;
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0) *--start = ',';
        *--start = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude != 0);
    if (value < 0) *--start = '-';
    return std::string(start, text + sizeof text);
}
