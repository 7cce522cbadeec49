// Which compression and CRC kernels the engines run on this CPU.
//
// Every engine splits into shared buffering and padding, which lives in the
// engine's own file, and a kernel that eats whole blocks. The kernels come in
// a portable version and, where the CPU offers more, accelerated versions in
// files of their own. The choice is made once, on first use, from the CPU's
// features; building with SEGMATCH_PORTABLE_ONLY makes the program choose
// the portable kernels whatever the CPU.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Compress `blocks` consecutive 64-byte blocks at `data` into `chain`.
using Md5Blocks = void (*)(std::uint32_t chain[4], const std::uint8_t* data, std::size_t blocks);
using Sha1Blocks = void (*)(std::uint32_t chain[5], const std::uint8_t* data, std::size_t blocks);
// Fold `length` bytes into the running CRC-32 value (no complement inside).
using Crc32Kernel = std::uint32_t (*)(std::uint32_t value, const std::uint8_t* data, std::size_t length);

template <class Fn>
struct Kernel {
    const char* name;  // short label for tests and benchmarks, e.g. "sha-ni"
    Fn run;
};

struct DigestKernels {
    Kernel<Md5Blocks> md5;
    Kernel<Sha1Blocks> sha1;
    Kernel<Crc32Kernel> crc32;
};

// The kernels the engines call. Chosen on the first call (thread-safe).
const DigestKernels& digest_kernels();

// Every kernel of each engine that this CPU can run, the portable one first.
// The lists ignore SEGMATCH_PORTABLE_ONLY, so tests still cover every path.
std::span<const Kernel<Md5Blocks>> md5_kernels();
std::span<const Kernel<Sha1Blocks>> sha1_kernels();
std::span<const Kernel<Crc32Kernel>> crc32_kernels();

// For tests and benchmarks: while an object lives, the engines use `pinned`;
// the previous kernels come back when it is destroyed. Not for use while
// another thread is hashing.
class ScopedKernels {
public:
    explicit ScopedKernels(const DigestKernels& pinned);
    ~ScopedKernels();
    ScopedKernels(const ScopedKernels&) = delete;
    ScopedKernels& operator=(const ScopedKernels&) = delete;

private:
    DigestKernels saved_;
};

// ---- kernel entry points (defined in the engines' files) --------------------

void md5_blocks_portable(std::uint32_t chain[4], const std::uint8_t* data, std::size_t blocks);
void sha1_blocks_portable(std::uint32_t chain[5], const std::uint8_t* data, std::size_t blocks);
std::uint32_t crc32_portable(std::uint32_t value, const std::uint8_t* data, std::size_t length);

#if defined(__x86_64__)
// sha1_x86.cpp: SHA extensions (needs SHA, SSSE3, SSE4.1).
void sha1_blocks_sha_ni(std::uint32_t chain[5], const std::uint8_t* data, std::size_t blocks);
// crc32_x86.cpp: carry-less multiply folding, 128-bit (PCLMULQDQ),
// 256-bit (VPCLMULQDQ, AVX2) and 512-bit (VPCLMULQDQ, AVX-512 F/BW/VL).
std::uint32_t crc32_pclmul(std::uint32_t value, const std::uint8_t* data, std::size_t length);
std::uint32_t crc32_vpclmul_avx2(std::uint32_t value, const std::uint8_t* data, std::size_t length);
std::uint32_t crc32_vpclmul_avx512(std::uint32_t value, const std::uint8_t* data, std::size_t length);
#endif
