// Decimal text of a count with a comma between groups of three digits.
#pragma once

#include <cstdint>
#include <string>

std::string count_text(std::int64_t value);
