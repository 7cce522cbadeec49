#include "digest/sha2_stream.h"

namespace {

// The steps every adapter takes; the algorithms differ only in their state,
// reset, update and text.
template <class State>
char* drive_stream(State& state, void (*reset)(State&), void (*update)(State&, const void*, std::size_t),
                   void (*text)(State&, char*), Sha2Phase phase, void* buffer, std::size_t length) {
    switch (phase) {
    case kSha2Start:
        reset(state);
        return nullptr;
    case kSha2Add:
        update(state, buffer, length);
        return nullptr;
    case kSha2Finish:
        text(state, static_cast<char*>(buffer));
        return static_cast<char*>(buffer);
    default:
        return nullptr;
    }
}

}  // namespace

char* sha256_stream(Sha256State& state, Sha2Phase phase, void* buffer, std::size_t length) {
    return drive_stream(state, sha256_reset, sha256_update, sha256_text, phase, buffer, length);
}

char* sha384_stream(Sha512State& state, Sha2Phase phase, void* buffer, std::size_t length) {
    return drive_stream(state, sha384_reset, sha512_update, sha384_text, phase, buffer, length);
}

char* sha512_stream(Sha512State& state, Sha2Phase phase, void* buffer, std::size_t length) {
    return drive_stream(state, sha512_reset, sha512_update, sha512_text, phase, buffer, length);
}
