// SHA-2 engines over 64 KiB chunks, one row per kernel this CPU runs, with
// OpenSSL's digests of the same chunks as reference rows.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "digest/dispatch.h"
#include "digest/sha256.h"
#include "digest/sha512.h"

namespace {

constexpr std::size_t kChunk = 65536;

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

void finish_rate(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kChunk));
}

// The engines' kernels with one replaced, for the life of a ScopedKernels.
template <class Fn>
DigestKernels with_kernel(Kernel<Fn> DigestKernels::*engine, const Kernel<Fn>& kernel) {
    DigestKernels kernels = digest_kernels();
    kernels.*engine = kernel;
    return kernels;
}

void sha256_engine(benchmark::State& state, Kernel<Sha256Blocks> kernel) {
    ScopedKernels pin(with_kernel(&DigestKernels::sha256, kernel));
    Sha256State sha;
    sha256_reset(sha);
    for (auto _ : state) {
        sha256_update(sha, chunk().data(), kChunk);
        benchmark::DoNotOptimize(sha.chain);
    }
    finish_rate(state);
}

void sha512_engine(benchmark::State& state, Kernel<Sha512Blocks> kernel, void (*reset)(Sha512State&)) {
    ScopedKernels pin(with_kernel(&DigestKernels::sha512, kernel));
    Sha512State sha;
    reset(sha);
    for (auto _ : state) {
        sha512_update(sha, chunk().data(), kChunk);
        benchmark::DoNotOptimize(sha.chain);
    }
    finish_rate(state);
}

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

// Rows for every kernel that this CPU can run, then the references.
const bool kRegistered = [] {
    for (const Kernel<Sha256Blocks>& kernel : sha256_kernels()) {
        benchmark::RegisterBenchmark((std::string("sha256/") + kernel.name).c_str(), sha256_engine, kernel);
    }
    benchmark::RegisterBenchmark("sha256/openssl", openssl_digest, EVP_sha256());
    for (const Kernel<Sha512Blocks>& kernel : sha512_kernels()) {
        benchmark::RegisterBenchmark((std::string("sha384/") + kernel.name).c_str(), sha512_engine, kernel,
                                     sha384_reset);
        benchmark::RegisterBenchmark((std::string("sha512/") + kernel.name).c_str(), sha512_engine, kernel,
                                     sha512_reset);
    }
    benchmark::RegisterBenchmark("sha384/openssl", openssl_digest, EVP_sha384());
    benchmark::RegisterBenchmark("sha512/openssl", openssl_digest, EVP_sha512());
    return true;
}();

}  // namespace
