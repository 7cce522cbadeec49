// SHA-512 and SHA-384 (FIPS 180-2) on one state layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct Sha512State {
    std::uint64_t chain[8] = {};
    std::uint64_t bits_low = 0;
    std::uint64_t bits_high = 0;
    std::uint8_t block[128] = {};
};

void sha384_reset(Sha512State& state);
void sha512_reset(Sha512State& state);
void sha512_update(Sha512State& state, const void* data, std::size_t length);
void sha512_pad(Sha512State& state);
void sha512_final(Sha512State& state, std::uint8_t digest[64]);
void sha384_final(Sha512State& state, std::uint8_t digest[48]);
// 128 (96) hex digits and a terminator into `text` (129 / 97 bytes). A null
// `text` writes nothing and discards the state.
void sha512_text(Sha512State& state, char* text);
void sha384_text(Sha512State& state, char* text);
// Compresses one 128-byte block into `state.chain`.
void sha512_block(Sha512State& state, const std::uint8_t block[128]);

// A block kernel compresses `blocks` consecutive 128-byte blocks into `chain`.
using Sha512Blocks = void (*)(std::uint64_t chain[8], const std::uint8_t* data, std::size_t blocks);

struct Sha512Kernel {
    const char* name;
    Sha512Blocks blocks;
    bool supported;  // this CPU can run it
};

// Every kernel built into the program, fastest first; the portable one is
// last and always supported.
std::span<const Sha512Kernel> sha512_kernels();
// The kernel the engine uses: the first supported one, chosen on first use.
Sha512Blocks active_sha512_blocks();

// Makes the engine use one given kernel while it lives (tests, benchmarks).
class Sha512KernelPin {
public:
    explicit Sha512KernelPin(Sha512Blocks blocks);
    ~Sha512KernelPin();
    Sha512KernelPin(const Sha512KernelPin&) = delete;
    Sha512KernelPin& operator=(const Sha512KernelPin&) = delete;

private:
    Sha512Blocks saved_;
};

// The round constants K of FIPS 180-2, for the kernels.
extern const std::uint64_t kSha512RoundConstants[80];

void sha512_blocks_portable(std::uint64_t chain[8], const std::uint8_t* data, std::size_t blocks);

#if defined(__x86_64__)
// Rounds with BMI rotates while the message schedule of the next two (four)
// blocks is computed in AVX2 (AVX-512) registers.
void sha512_blocks_avx2(std::uint64_t chain[8], const std::uint8_t* data, std::size_t blocks);
bool sha512_avx2_supported();
void sha512_blocks_avx512(std::uint64_t chain[8], const std::uint8_t* data, std::size_t blocks);
bool sha512_avx512_supported();
#endif
