// What splitting a path is the same on every platform: the name after the
// last separator parts into its base and its extension at the last dot.
#include "platform/platform.h"

namespace platform {

void split_name(const std::string& name, PathParts& parts) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        parts.base = name;
    } else {
        parts.base = name.substr(0, dot);
        parts.extension = name.substr(dot);
    }
}

}  // namespace platform
