// Any signed 64-bit count: its text must be the decimal the C library
// writes, with a comma between each group of three digits.
#include <cstring>
#include <string>

#include "fuzz/fuzz_target.h"
#include "digest/text.h"

namespace {

std::string grouped_decimal(std::int64_t value) {
    char plain[32];
    std::snprintf(plain, sizeof plain, "%lld", static_cast<long long>(value));
    std::string digits = plain[0] == '-' ? plain + 1 : plain;
    std::string text = plain[0] == '-' ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

// The first eight bytes, little end first; missing bytes are zero.
std::int64_t value_of(const std::uint8_t* data, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size && i < 8; ++i) value |= std::uint64_t{data[i]} << (8 * i);
    return static_cast<std::int64_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::int64_t value = value_of(data, size);
    std::string text = count_text(value);
    FUZZ_CHECK(text == grouped_decimal(value));
    FUZZ_CHECK(text.size() <= 26);
    return 0;
}
