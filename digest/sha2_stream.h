// Phase-driven SHA-2 streams: one entry per algorithm that starts, feeds and
// finishes the caller's state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "digest/sha256.h"
#include "digest/sha512.h"

// A signed 32-bit phase code; any value other than these does nothing.
using Sha2Phase = std::int32_t;
constexpr Sha2Phase kSha2Start = 0;
constexpr Sha2Phase kSha2Add = 1;
constexpr Sha2Phase kSha2Finish = 2;

// Phase 0 resets `state`, phase 1 hashes (buffer, length), phase 2 writes
// the upper-case hex text (65, 97 or 129 bytes with its terminator) into
// buffer and returns it as text. Every other call returns nullptr.
char* sha256_stream(Sha256State& state, Sha2Phase phase, void* buffer, std::size_t length);
char* sha384_stream(Sha512State& state, Sha2Phase phase, void* buffer, std::size_t length);
char* sha512_stream(Sha512State& state, Sha2Phase phase, void* buffer, std::size_t length);
