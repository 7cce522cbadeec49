// The phase-driven SHA-2 streams through which the jobs reach the engines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// A signed 32-bit phase code; any value other than these does nothing.
using Sha2Phase = std::int32_t;
constexpr Sha2Phase kSha2Start = 0;
constexpr Sha2Phase kSha2Add = 1;
constexpr Sha2Phase kSha2Finish = 2;

// The area a job copies each chunk into for the SHA-2 streams and that
// receives their finished texts.
using Sha2StagingArea = std::array<std::uint8_t, 65536>;

// Phase 0 resets the stream, phase 1 hashes (buffer, length), phase 2
// writes the upper-case hex text into buffer and returns it as text.
// Every other call returns nullptr.
char* sha256_stream(Sha2Phase phase, void* buffer, std::size_t length);
char* sha384_stream(Sha2Phase phase, void* buffer, std::size_t length);
char* sha512_stream(Sha2Phase phase, void* buffer, std::size_t length);
