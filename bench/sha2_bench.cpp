// SHA-2 engines over 64 KiB chunks, one row per kernel this CPU runs, with
// OpenSSL's digests of the same chunks as reference rows.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "digest/sha256.h"
#include "digest/sha512.h"

namespace {

constexpr std::size_t kChunk = 65536;

// Built once, on the first call, by a fixed-seed linear congruential step that keeps the top byte.
// The top bits repeat far less often than the low ones.
const std::vector<std::uint8_t>& chunk() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> v(kChunk);
        std::uint32_t x = 12345;
        for (auto& b : v) {
            x = x * 1103515245 + 12345;
            b = static_cast<std::uint8_t>(x >> 24);
        }
        return v;
    }();
    return bytes;
}

// Both factors are widened to 64 bits before the multiply; for example, 1000 iterations give
// 65,536,000 bytes.
void finish_rate(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kChunk));
}

// The pin is held until return. The state is never finalized, so each update adds another 1024
// blocks, and DoNotOptimize sees the chain after every iteration.
void sha256_engine(benchmark::State& state, Sha256Blocks blocks) {
    Sha256KernelPin pin(blocks);
    Sha256State sha;
    sha256_reset(sha);
    for (auto _ : state) {
        sha256_update(sha, chunk().data(), kChunk);
        benchmark::DoNotOptimize(sha.chain);
    }
    finish_rate(state);
}

// One function serves both SHA-384 and SHA-512: reset picks the starting state, and the same
// blocks function runs either.
void sha512_engine(benchmark::State& state, Sha512Blocks blocks, void (*reset)(Sha512State&)) {
    Sha512KernelPin pin(blocks);
    Sha512State sha;
    reset(sha);
    for (auto _ : state) {
        sha512_update(sha, chunk().data(), kChunk);
        benchmark::DoNotOptimize(sha.chain);
    }
    finish_rate(state);
}

// The context is updated but never finalized. ClobberMemory after each update acts as a compiler
// memory barrier between iterations.
void openssl_digest(benchmark::State& state, const EVP_MD* md) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, md, nullptr);
    for (auto _ : state) {
        EVP_DigestUpdate(context, chunk().data(), kChunk);
        benchmark::ClobberMemory();
    }
    EVP_MD_CTX_free(context);
    finish_rate(state);
}

// Rows for every kernel that this CPU supports, then the references.
const bool kRegistered = [] {
    // Kernels whose supported flag is false get no row.
    for (const Sha256Kernel& kernel : sha256_kernels()) {
        if (!kernel.supported) continue;
        benchmark::RegisterBenchmark((std::string("sha256/") + kernel.name).c_str(), sha256_engine, kernel.blocks);
    }
    benchmark::RegisterBenchmark("sha256/openssl", openssl_digest, EVP_sha256());
    // Each supported SHA-512 kernel yields two rows, sha384/name and sha512/name, with the same
    // blocks and a different reset.
    for (const Sha512Kernel& kernel : sha512_kernels()) {
        if (!kernel.supported) continue;
        benchmark::RegisterBenchmark((std::string("sha384/") + kernel.name).c_str(), sha512_engine, kernel.blocks,
                                     sha384_reset);
        benchmark::RegisterBenchmark((std::string("sha512/") + kernel.name).c_str(), sha512_engine, kernel.blocks,
                                     sha512_reset);
    }
    benchmark::RegisterBenchmark("sha384/openssl", openssl_digest, EVP_sha384());
    benchmark::RegisterBenchmark("sha512/openssl", openssl_digest, EVP_sha512());
    return true;
}();

}  // namespace
