// Which compression and CRC kernels the engines run on this CPU.
//
// Every engine splits into buffering and padding, which lives in the engine's
// own file (on the shared frame of md_frame.h), and a kernel that eats
// whole blocks. The kernels come in a portable version and, where the CPU
// offers more, accelerated versions in files of their own. The choice is made
// once, on first use, from the CPU's features; building with
// SEGMATCH_PORTABLE_ONLY makes the program choose the portable kernels
// whatever the CPU (this file's .cpp is the only place that reads the flag).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "digest/algorithms.h"

// Compress `blocks` consecutive 64-byte blocks at `data` into `chain`. The
// array bounds are documentation only: the three are one C++ type.
using Md5Blocks = void (*)(std::uint32_t chain[4], const std::uint8_t* data, std::size_t blocks);
using Sha1Blocks = void (*)(std::uint32_t chain[5], const std::uint8_t* data, std::size_t blocks);
using Sha256Blocks = void (*)(std::uint32_t chain[8], const std::uint8_t* data, std::size_t blocks);
// The same over 128-byte blocks.
using Sha512Blocks = void (*)(std::uint64_t chain[8], const std::uint8_t* data, std::size_t blocks);
// Two or three chains over the same blocks, for a stream that wants several
// digests whose blocks line up (MD5, SHA-1 and SHA-256 fed the same bytes
// always have the same number of pending bytes; so do the segment's and the
// whole stream's MD5 when the segment starts on a 64-byte boundary of the
// whole stream). One pass does the work of the single-chain kernels called
// one after the other, with the chains interleaved so that one core runs
// them side by side.
using JointMd5Sha1Blocks = void (*)(std::uint32_t md5[4], std::uint32_t sha1[5], const std::uint8_t* data,
                                    std::size_t blocks);
using JointMd5Sha256Blocks = void (*)(std::uint32_t md5[4], std::uint32_t sha256[8], const std::uint8_t* data,
                                      std::size_t blocks);
// MD5, SHA-1 and SHA-256 of one stream (all six digests, or -256).
using JointMd5Sha1Sha256Blocks = void (*)(std::uint32_t md5[4], std::uint32_t sha1[5], std::uint32_t sha256[8],
                                          const std::uint8_t* data, std::size_t blocks);
using JointMd5Md5Blocks = void (*)(std::uint32_t first[4], std::uint32_t second[4], const std::uint8_t* data,
                                   std::size_t blocks);
using JointMd5Md5Sha1Blocks = void (*)(std::uint32_t first[4], std::uint32_t second[4], std::uint32_t sha1[5],
                                       const std::uint8_t* data, std::size_t blocks);
// Two SHA-512-family chains (one SHA-384, one SHA-512; any two work) over the
// same 128-byte blocks, sharing one message schedule.
using JointSha384Sha512Blocks = void (*)(std::uint64_t sha384[8], std::uint64_t sha512[8], const std::uint8_t* data,
                                         std::size_t blocks);
// Two streams at once, each with its own bytes and its own MD5 and SHA-1
// chains, `blocks` blocks of each: one core runs both MD5 chains side by
// side, as it runs two chains over one stream, and the SHA-1 rounds in their
// gaps (many files hashed together).
using PairedMd5Sha1Blocks = void (*)(std::uint32_t md5_a[4], std::uint32_t sha1_a[5], const std::uint8_t* data_a,
                                     std::uint32_t md5_b[4], std::uint32_t sha1_b[5], const std::uint8_t* data_b,
                                     std::size_t blocks);
// Sixteen MD5 chains over sixteen byte strings of their own, each `stride`
// bytes after the one before it from `data`: chain i eats blocks[i] blocks
// of its string, and a chain of 0 blocks is left as it is. The strings need
// not be the same length. One pass runs the chains in the lanes of a vector
// unit where the CPU has one (the windows of a hash log, many MD5 chains
// at once). `stride` * 15 must fit in 31 bits.
inline constexpr std::size_t kMd5Lanes = 16;
using Md5LanesBlocks = void (*)(std::uint32_t chains[][4], const std::uint8_t* data, std::size_t stride,
                                const std::uint32_t blocks[]);
// Fold `length` bytes into the running CRC-32 value (no complement inside).
using Crc32Kernel = std::uint32_t (*)(std::uint32_t value, const std::uint8_t* data, std::size_t length);

template <class Fn>
struct Kernel {
    const char* name;  // short label for tests and benchmarks, e.g. "sha-ni"
    Fn run;
    // Processor time per byte relative to the portable MD5 kernel, from the
    // engine benchmark (bench/README.md), by the maker of this CPU. The
    // jobs' thread plan weighs the engines by it; on another CPU a figure
    // that is off changes which digests share a kernel pass, never a digest.
    double cost;
};

struct DigestKernels {
    Kernel<Md5Blocks> md5;
    Kernel<Sha1Blocks> sha1;
    Kernel<Sha256Blocks> sha256;
    Kernel<Sha512Blocks> sha512;  // also runs SHA-384
    Kernel<Crc32Kernel> crc32;
    // Several chains over the same blocks. Never null: the portable kernels
    // interleave the chains in scalar registers.
    Kernel<JointMd5Sha1Blocks> joint_md5_sha1;
    Kernel<JointMd5Sha256Blocks> joint_md5_sha256;
    Kernel<JointMd5Sha1Sha256Blocks> joint_md5_sha1_sha256;
    Kernel<JointMd5Md5Blocks> joint_md5_md5;
    Kernel<JointMd5Md5Sha1Blocks> joint_md5_md5_sha1;
    Kernel<JointSha384Sha512Blocks> joint_sha384_sha512;
    // Two streams' MD5 and SHA-1; its cost is per byte of the two streams
    // together (half the bytes of each).
    Kernel<PairedMd5Sha1Blocks> paired_md5_sha1;
    // kMd5Lanes strings' MD5 chains; its cost is per byte of all the lanes
    // together.
    Kernel<Md5LanesBlocks> md5_lanes;

    // The cost of the single-chain kernel that computes `algorithm`.
    double cost_of(HashAlgorithm algorithm) const;
};

// The kernels the engines call. Chosen on the first call (thread-safe).
const DigestKernels& digest_kernels();

// Every kernel of each engine that this CPU can run, the portable one first.
// The lists ignore SEGMATCH_PORTABLE_ONLY, so tests still cover every path.
std::span<const Kernel<Md5Blocks>> md5_kernels();
std::span<const Kernel<Sha1Blocks>> sha1_kernels();
std::span<const Kernel<Sha256Blocks>> sha256_kernels();
std::span<const Kernel<Sha512Blocks>> sha512_kernels();
std::span<const Kernel<Crc32Kernel>> crc32_kernels();
std::span<const Kernel<JointMd5Sha1Blocks>> joint_md5_sha1_kernels();
std::span<const Kernel<JointMd5Sha256Blocks>> joint_md5_sha256_kernels();
std::span<const Kernel<JointMd5Sha1Sha256Blocks>> joint_md5_sha1_sha256_kernels();
std::span<const Kernel<JointMd5Md5Blocks>> joint_md5_md5_kernels();
std::span<const Kernel<JointMd5Md5Sha1Blocks>> joint_md5_md5_sha1_kernels();
std::span<const Kernel<JointSha384Sha512Blocks>> joint_sha384_sha512_kernels();
std::span<const Kernel<PairedMd5Sha1Blocks>> paired_md5_sha1_kernels();
std::span<const Kernel<Md5LanesBlocks>> md5_lanes_kernels();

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
void sha256_blocks_portable(std::uint32_t chain[8], const std::uint8_t* data, std::size_t blocks);
void sha512_blocks_portable(std::uint64_t chain[8], const std::uint8_t* data, std::size_t blocks);
std::uint32_t crc32_portable(std::uint32_t value, const std::uint8_t* data, std::size_t length);
// md5_joint.cpp (MD5 steps interleaved with the other chain's rounds) and
// sha512_joint.cpp (one schedule, two chains' rounds interleaved).
void joint_md5_sha1_blocks_portable(std::uint32_t md5[4], std::uint32_t sha1[5], const std::uint8_t* data,
                                    std::size_t blocks);
void joint_md5_sha256_blocks_portable(std::uint32_t md5[4], std::uint32_t sha256[8], const std::uint8_t* data,
                                      std::size_t blocks);
void joint_md5_sha1_sha256_blocks_portable(std::uint32_t md5[4], std::uint32_t sha1[5], std::uint32_t sha256[8],
                                           const std::uint8_t* data, std::size_t blocks);
void joint_md5_md5_blocks_portable(std::uint32_t first[4], std::uint32_t second[4], const std::uint8_t* data,
                                   std::size_t blocks);
void joint_md5_md5_sha1_blocks_portable(std::uint32_t first[4], std::uint32_t second[4], std::uint32_t sha1[5],
                                        const std::uint8_t* data, std::size_t blocks);
void joint_sha384_sha512_blocks_portable(std::uint64_t sha384[8], std::uint64_t sha512[8], const std::uint8_t* data,
                                         std::size_t blocks);
void paired_md5_sha1_blocks_portable(std::uint32_t md5_a[4], std::uint32_t sha1_a[5], const std::uint8_t* data_a,
                                     std::uint32_t md5_b[4], std::uint32_t sha1_b[5], const std::uint8_t* data_b,
                                     std::size_t blocks);
// md5.cpp: the portable kernel once per lane.
void md5_lanes_blocks_portable(std::uint32_t chains[][4], const std::uint8_t* data, std::size_t stride,
                               const std::uint32_t blocks[]);

#if defined(__x86_64__)
// sha1_x86.cpp: SHA extensions (needs SHA, SSSE3, SSE4.1).
void sha1_blocks_sha_ni(std::uint32_t chain[5], const std::uint8_t* data, std::size_t blocks);
// sha256_x86.cpp: SHA extensions (needs SHA, SSSE3, SSE4.1).
void sha256_blocks_sha_ni(std::uint32_t chain[8], const std::uint8_t* data, std::size_t blocks);
// sha512_x86.cpp and sha512_x86_avx512.cpp: rounds with BMI rotates while the
// message schedule of the next two (four) blocks is computed in AVX2
// (AVX-512 F/BW) registers.
void sha512_blocks_avx2(std::uint64_t chain[8], const std::uint8_t* data, std::size_t blocks);
void sha512_blocks_avx512(std::uint64_t chain[8], const std::uint8_t* data, std::size_t blocks);
// crc32_x86.cpp: carry-less multiply folding, 128-bit (PCLMULQDQ),
// 256-bit (VPCLMULQDQ, AVX2) and 512-bit (VPCLMULQDQ, AVX-512 F/BW/VL).
std::uint32_t crc32_pclmul(std::uint32_t value, const std::uint8_t* data, std::size_t length);
std::uint32_t crc32_vpclmul_avx2(std::uint32_t value, const std::uint8_t* data, std::size_t length);
std::uint32_t crc32_vpclmul_avx512(std::uint32_t value, const std::uint8_t* data, std::size_t length);
// md5_joint_x86.cpp: MD5 steps in scalar registers interleaved with SHA-1,
// SHA-256 or both on the SHA extensions (needs SHA, SSSE3, SSE4.1).
void joint_md5_sha1_blocks_sha_ni(std::uint32_t md5[4], std::uint32_t sha1[5], const std::uint8_t* data,
                                  std::size_t blocks);
void joint_md5_sha256_blocks_sha_ni(std::uint32_t md5[4], std::uint32_t sha256[8], const std::uint8_t* data,
                                    std::size_t blocks);
void joint_md5_sha1_sha256_blocks_sha_ni(std::uint32_t md5[4], std::uint32_t sha1[5], std::uint32_t sha256[8],
                                         const std::uint8_t* data, std::size_t blocks);
void joint_md5_md5_sha1_blocks_sha_ni(std::uint32_t first[4], std::uint32_t second[4], std::uint32_t sha1[5],
                                      const std::uint8_t* data, std::size_t blocks);
void paired_md5_sha1_blocks_sha_ni(std::uint32_t md5_a[4], std::uint32_t sha1_a[5], const std::uint8_t* data_a,
                                   std::uint32_t md5_b[4], std::uint32_t sha1_b[5], const std::uint8_t* data_b,
                                   std::size_t blocks);
// sha512_joint.cpp: the AVX2 single-chain kernel once per chain, which beats
// two chains interleaved in scalar registers (sixteen working variables do
// not fit in them).
void joint_sha384_sha512_blocks_avx2(std::uint64_t sha384[8], std::uint64_t sha512[8], const std::uint8_t* data,
                                     std::size_t blocks);
// sha512_joint_x86_avx512.cpp: both chains in the lanes of AVX-512 (F, VL)
// registers, the schedule in scalar registers with BMI2 rotates.
void joint_sha384_sha512_blocks_avx512(std::uint64_t sha384[8], std::uint64_t sha512[8], const std::uint8_t* data,
                                       std::size_t blocks);
// md5_lanes_x86_avx512.cpp: one chain in each 32-bit lane of AVX-512 (F)
// registers, the message words gathered from the sixteen strings.
void md5_lanes_blocks_avx512(std::uint32_t chains[][4], const std::uint8_t* data, std::size_t stride,
                             const std::uint32_t blocks[]);
#endif
