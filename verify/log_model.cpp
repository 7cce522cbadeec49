#include "verify/log_model.h"

std::string_view kind_name(LogKind kind) {
    switch (kind) {
        case LogKind::kNumberedPipe: return "numbered pipe";
        case LogKind::kPipe: return "pipe";
        case LogKind::kDcfldd: return "dcfldd";
        case LogKind::kDc3dd: return "dc3dd";
        case LogKind::kFtkImager: return "FTK Imager";
        case LogKind::kGuymager: return "Guymager";
        case LogKind::kChecksumList: return "checksum list";
    }
    return "";
}

std::string_view base_name(std::string_view path) {
    std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}
