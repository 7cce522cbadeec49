// The SHA-2 stream adapters: one running state per algorithm for the whole
// process, driven by phase codes.
#include "digest/sha2_stream.h"

#include "digest/sha256.h"
#include "digest/sha512.h"

namespace {

Sha256State Sha256Stream;
Sha512State Sha384Stream;
Sha512State Sha512Stream;

// The adapter steps shared by SHA-384 and SHA-512, which differ only in
// their reset and their text.
char* drive_sha512_stream(Sha512State& state, void (*reset)(Sha512State&),
                          void (*text)(Sha512State&, char*), Sha2Phase phase, void* buffer,
                          std::size_t length) {
    switch (phase) {
    case kSha2Start:
        reset(state);
        return nullptr;
    case kSha2Add:
        sha512_update(state, buffer, length);
        return nullptr;
    case kSha2Finish:
        text(state, static_cast<char*>(buffer));
        return static_cast<char*>(buffer);
    default:
        return nullptr;
    }
}

}  // namespace

char* sha256_stream(Sha2Phase phase, void* buffer, std::size_t length) {
    switch (phase) {
    case kSha2Start:
        sha256_reset(Sha256Stream);
        return nullptr;
    case kSha2Add:
        sha256_update(Sha256Stream, buffer, length);
        return nullptr;
    case kSha2Finish:
        sha256_text(Sha256Stream, static_cast<char*>(buffer));
        return static_cast<char*>(buffer);
    default:
        return nullptr;
    }
}

char* sha384_stream(Sha2Phase phase, void* buffer, std::size_t length) {
    return drive_sha512_stream(Sha384Stream, sha384_reset, sha384_text, phase, buffer, length);
}

char* sha512_stream(Sha2Phase phase, void* buffer, std::size_t length) {
    return drive_sha512_stream(Sha512Stream, sha512_reset, sha512_text, phase, buffer, length);
}
