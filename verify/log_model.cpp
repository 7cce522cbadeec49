#include "verify/log_model.h"

std::string_view algorithm_name(HashAlgorithm algorithm) {
    switch (algorithm) {
        case HashAlgorithm::kMd5: return "MD5";
        case HashAlgorithm::kSha1: return "SHA-1";
        case HashAlgorithm::kSha256: return "SHA-256";
        case HashAlgorithm::kSha384: return "SHA-384";
        case HashAlgorithm::kSha512: return "SHA-512";
    }
    return "";
}

std::size_t hex_length(HashAlgorithm algorithm) {
    switch (algorithm) {
        case HashAlgorithm::kMd5: return 32;
        case HashAlgorithm::kSha1: return 40;
        case HashAlgorithm::kSha256: return 64;
        case HashAlgorithm::kSha384: return 96;
        case HashAlgorithm::kSha512: return 128;
    }
    return 0;
}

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
