#include "digest/algorithms.h"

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
