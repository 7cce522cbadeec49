// Names as the program writes them: a file's name may hold line ends and
// other control characters, which must never pass for lines of a report.
#pragma once

#include <string>
#include <string_view>

// `name` unchanged when it holds no control character. Otherwise each
// control character in a backslash form (\n, \r, \t, \a, \b, \f, \v, and
// \xHH for the others, DEL included) and each backslash doubled, so that the
// text reads back as exactly one name.
std::string escaped_name(std::string_view name);
