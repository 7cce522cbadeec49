#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "digest/text.h"

TEST(CountText, GroupsDigitsInThrees) {
    const struct {
        std::int64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {65536, "65,536"},
        {123456, "123,456"},
        {1000000, "1,000,000"},
        {6488064, "6,488,064"},
        {-1, "-1"},
        {-123, "-123"},
        {-1234, "-1,234"},
        {-123456, "-123,456"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) EXPECT_EQ(count_text(c.value), c.text) << c.value;
}
