// SHA-256 (FIPS 180-2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct Sha256State {
    std::uint32_t chain[8] = {};
    std::uint64_t bits = 0;
    std::uint8_t block[64] = {};
};

void sha256_reset(Sha256State& state);
void sha256_update(Sha256State& state, const void* data, std::size_t length);
void sha256_final(Sha256State& state, std::uint8_t digest[32]);
// 64 hex digits and a terminator into `text` (65 bytes). A null `text`
// writes nothing and discards the state.
void sha256_text(Sha256State& state, char* text);
// Compresses one 64-byte block into `state.chain`.
void sha256_block(Sha256State& state, const std::uint8_t block[64]);

// A block kernel compresses `blocks` consecutive 64-byte blocks into `chain`.
using Sha256Blocks = void (*)(std::uint32_t chain[8], const std::uint8_t* data, std::size_t blocks);

struct Sha256Kernel {
    const char* name;
    Sha256Blocks blocks;
    bool supported;  // this CPU can run it
};

// Every kernel built into the program, fastest first; the portable one is
// last and always supported.
std::span<const Sha256Kernel> sha256_kernels();
// The kernel the engine uses: the first supported one, chosen on first use.
Sha256Blocks active_sha256_blocks();

// Makes the engine use one given kernel while it lives (tests, benchmarks).
class Sha256KernelPin {
public:
    explicit Sha256KernelPin(Sha256Blocks blocks);
    ~Sha256KernelPin();
    Sha256KernelPin(const Sha256KernelPin&) = delete;
    Sha256KernelPin& operator=(const Sha256KernelPin&) = delete;

private:
    Sha256Blocks saved_;
};

// The round constants K of FIPS 180-2, for the kernels.
extern const std::uint32_t kSha256RoundConstants[64];

void sha256_blocks_portable(std::uint32_t chain[8], const std::uint8_t* data, std::size_t blocks);

#if defined(__x86_64__)
// SHA extensions; needs SHA, SSSE3 and SSE4.1.
void sha256_blocks_shani(std::uint32_t chain[8], const std::uint8_t* data, std::size_t blocks);
bool sha256_shani_supported();
#endif
