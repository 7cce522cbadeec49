// Names with control characters, as every stream of the program shows them.
#include <gtest/gtest.h>

#include <string>

#include "jobs/escaped_name.h"

namespace {

TEST(EscapedName, ControlCharactersInBackslashFormsAndBackslashesDoubledBesideThem) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"/cases/image.001", "/cases/image.001"},
        {"C:\\cases\\image.001", "C:\\cases\\image.001"},  // no control character: as it is
        {"a\nb", "a\\nb"},
        {"C:\\x\ty", "C:\\\\x\\ty"},
        {std::string("\a\b\t\n\v\f\r", 7), "\\a\\b\\t\\n\\v\\f\\r"},
        {std::string("\0\x01\x1f\x7f", 4), "\\x00\\x01\\x1F\\x7F"},
        {"\x1b[2J", "\\x1B[2J"},             // a terminal's erase-screen sequence
        {"caf\xc3\xa9\n", "caf\xc3\xa9\\n"},  // bytes above 0x7F are not control characters
        {" \x7e", " \x7e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(escaped_name(c.name), c.shown);
    }
}

}  // namespace
