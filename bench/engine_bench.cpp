// MD5, SHA-1 and CRC-32: every kernel this CPU can run, fed through the
// engines' update calls in 64 KiB chunks as the jobs feed them, beside
// OpenSSL's MD5 and SHA-1 and zlib's crc32 as reference rows.
//
//   engine_bench --benchmark_filter='md5|sha1|crc32'

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "digest/crc32.h"
#include "digest/dispatch.h"
#include "digest/md5.h"
#include "digest/sha1.h"

namespace {

// Each update call gets this many bytes, which is a whole number of 64-byte blocks (65536 / 64 =
// 1024). No partial block is carried between calls, and count_bytes counts this many bytes per
// iteration.
constexpr std::size_t kChunkSize = 65536;

// The bytes are built once, on the first call, by a xorshift generator with a fixed seed that
// keeps the low byte of each step. Later calls return the same vector, so every row in this file
// hashes the same 64 KiB.
const std::vector<std::uint8_t>& chunk() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> made(kChunkSize);
        std::uint32_t x = 2463534242u;
        for (auto& b : made) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<std::uint8_t>(x);
        }
        return made;
    }();
    return bytes;
}

// Reports iterations times 64 KiB. For example, 2000 iterations give 131,072,000 bytes, from which
// the library prints the rate.
void count_bytes(benchmark::State& run) {
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * kChunkSize));
}

// Copies the current kernel table and replaces only its MD5 entry, so the pin differs from the
// table only there, and holds the pin until return. The state is updated but never finalized, and
// DoNotOptimize on its chain keeps the updates observable.
void md5_engine(benchmark::State& run, Kernel<Md5Blocks> kernel) {
    DigestKernels pinned = digest_kernels();
    pinned.md5 = kernel;
    ScopedKernels pin(pinned);
    Md5State state;
    md5_init(state);
    for (auto _ : run) md5_update(state, chunk().data(), kChunkSize);
    benchmark::DoNotOptimize(state.chain);
    count_bytes(run);
}

void sha1_engine(benchmark::State& run, Kernel<Sha1Blocks> kernel) {
    DigestKernels pinned = digest_kernels();
    pinned.sha1 = kernel;
    ScopedKernels pin(pinned);
    Sha1State state;
    sha1_init(state);
    for (auto _ : run) sha1_update(state, chunk().data(), kChunkSize);
    benchmark::DoNotOptimize(state.chain);
    count_bytes(run);
}

// The CRC value is carried from one call to the next and is never finalized. Only the crc32 entry
// of the copied table is replaced.
void crc32_engine(benchmark::State& run, Kernel<Crc32Kernel> kernel) {
    DigestKernels pinned = digest_kernels();
    pinned.crc32 = kernel;
    ScopedKernels pin(pinned);
    std::uint32_t value = 0xFFFFFFFF;
    for (auto _ : run) value = crc32_update(kChunkSize, value, chunk().data());
    benchmark::DoNotOptimize(value);
    count_bytes(run);
}

void openssl_digest(benchmark::State& run, const EVP_MD* algorithm) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, algorithm, nullptr);
    for (auto _ : run) EVP_DigestUpdate(context, chunk().data(), kChunkSize);
    EVP_MD_CTX_free(context);
    count_bytes(run);
}

void zlib_crc32(benchmark::State& run) {
    // When given no buffer, zlib's crc32 returns its starting value.
    uLong value = crc32(0, nullptr, 0);
    for (auto _ : run) value = crc32(value, chunk().data(), static_cast<uInt>(kChunkSize));
    benchmark::DoNotOptimize(value);
    count_bytes(run);
}

// Registers one row per kernel, named engine/kernel name, and passes each Kernel to bench as an
// extra argument.
template <class Fn>
void register_kernels(const std::string& engine, std::span<const Kernel<Fn>> kernels,
                      void (*bench)(benchmark::State&, Kernel<Fn>)) {
    for (const Kernel<Fn>& kernel : kernels) {
        benchmark::RegisterBenchmark((engine + "/" + kernel.name).c_str(), bench, kernel);
    }
}

// Runs while statics are initialized, before main, and its value is never read. Rows list in this
// order: each engine's kernels, then its library reference.
const bool registered = [] {
    register_kernels("md5", md5_kernels(), md5_engine);
    benchmark::RegisterBenchmark("md5/openssl", openssl_digest, EVP_md5());
    register_kernels("sha1", sha1_kernels(), sha1_engine);
    benchmark::RegisterBenchmark("sha1/openssl", openssl_digest, EVP_sha1());
    register_kernels("crc32", crc32_kernels(), crc32_engine);
    benchmark::RegisterBenchmark("crc32/zlib", zlib_crc32);
    return true;
}();

}  // namespace
