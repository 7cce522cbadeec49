// The kernels that run several chains over the same blocks, one 64 KiB chunk
// per call, each beside the same work done the other ways: the engines'
// current single-chain kernels one after the other ("separate"), and
// OpenSSL's digests one after the other. The single digests alone are the
// rows of engine_bench.cpp and sha2_bench.cpp (md5/*, sha1/*, sha512/*).
//
//   engine_bench --benchmark_filter='^(md5|sha1|sha256|sha512)/|\+|x2'

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "digest/dispatch.h"

namespace {

// One call's worth of input: 1024 blocks of 64 bytes, or 512 blocks of 128 bytes. It is also the
// byte count of every row per iteration, however many chains that row runs.
constexpr std::size_t kChunk = 65536;

// Filled once, on the first call, by a fixed-seed xorshift that keeps the low byte of each step.
// Every row (kernel, separate or library) hashes these same bytes.
const std::vector<std::uint8_t>& chunk() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> made(kChunk);
        std::uint32_t x = 88172645u;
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

// Counts 64 KiB per iteration even when a row hashes the chunk two or three times, so rates within
// a group compare input consumed per second.
void count_bytes(benchmark::State& run) {
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * kChunk));
}

// Chains with any start: the kernels' speed does not depend on it.
template <class Word, std::size_t N>
std::array<Word, N> start_chain() {
    std::array<Word, N> chain;
    for (std::size_t i = 0; i < N; ++i) chain[i] = static_cast<Word>(0x9E3779B97F4A7C15ull * (i + 1));
    return chain;
}

// Block counts per chunk: 65536 / 64 = 1024 for MD5, SHA-1 and SHA-256, and 65536 / 128 = 512 for
// SHA-384 and SHA-512.
constexpr std::size_t kBlocks64 = kChunk / 64;
constexpr std::size_t kBlocks128 = kChunk / 128;

// ---- the pair kernels ---------------------------------------------------------

void md5_sha1_pair(benchmark::State& run, Kernel<Md5Sha1Blocks> kernel) {
    // Chains live across iterations and are never reset or finalized, so each call folds 1024 more
    // blocks into them. DoNotOptimize after the loop keeps the kernel's writes observable.
    auto md5 = start_chain<std::uint32_t, 4>();
    auto sha1 = start_chain<std::uint32_t, 5>();
    for (auto _ : run) kernel.run(md5.data(), sha1.data(), chunk().data(), kBlocks64);
    benchmark::DoNotOptimize(md5);
    benchmark::DoNotOptimize(sha1);
    count_bytes(run);
}

void md5_sha256_pair(benchmark::State& run, Kernel<Md5Sha256Blocks> kernel) {
    auto md5 = start_chain<std::uint32_t, 4>();
    auto sha256 = start_chain<std::uint32_t, 8>();
    for (auto _ : run) kernel.run(md5.data(), sha256.data(), chunk().data(), kBlocks64);
    benchmark::DoNotOptimize(md5);
    benchmark::DoNotOptimize(sha256);
    count_bytes(run);
}

// Both MD5 chains start from the same words, and one call advances each of them over the same
// data.
void md5x2_pair(benchmark::State& run, Kernel<Md5x2Blocks> kernel) {
    auto first = start_chain<std::uint32_t, 4>();
    auto second = start_chain<std::uint32_t, 4>();
    for (auto _ : run) kernel.run(first.data(), second.data(), chunk().data(), kBlocks64);
    benchmark::DoNotOptimize(first);
    benchmark::DoNotOptimize(second);
    count_bytes(run);
}

// Each call advances three chains, two MD5 and one SHA-1, but the row still counts one 64 KiB
// chunk of input.
void md5x2_sha1_triple(benchmark::State& run, Kernel<Md5x2Sha1Blocks> kernel) {
    auto first = start_chain<std::uint32_t, 4>();
    auto second = start_chain<std::uint32_t, 4>();
    auto sha1 = start_chain<std::uint32_t, 5>();
    for (auto _ : run) kernel.run(first.data(), second.data(), sha1.data(), chunk().data(), kBlocks64);
    benchmark::DoNotOptimize(first);
    benchmark::DoNotOptimize(second);
    benchmark::DoNotOptimize(sha1);
    count_bytes(run);
}

// SHA-384 and SHA-512 share a 128-byte block and eight 64-bit chain words. Both chains therefore
// use the same array type and 512 blocks per call.
void sha384_512_pair(benchmark::State& run, Kernel<Sha384512Blocks> kernel) {
    auto sha384 = start_chain<std::uint64_t, 8>();
    auto sha512 = start_chain<std::uint64_t, 8>();
    for (auto _ : run) kernel.run(sha384.data(), sha512.data(), chunk().data(), kBlocks128);
    benchmark::DoNotOptimize(sha384);
    benchmark::DoNotOptimize(sha512);
    count_bytes(run);
}

// ---- the same work, one chain after the other ---------------------------------

// The engines' chosen single-chain kernels, each over the chunk in turn.
void md5_then_sha1(benchmark::State& run) {
    // The table reference is taken once, before timing, so no lookup happens in the loop. Each
    // chain reads the whole chunk in turn, and the second pass starts after the first has covered
    // all 64 KiB.
    const DigestKernels& kernels = digest_kernels();
    auto md5 = start_chain<std::uint32_t, 4>();
    auto sha1 = start_chain<std::uint32_t, 5>();
    for (auto _ : run) {
        kernels.md5.run(md5.data(), chunk().data(), kBlocks64);
        kernels.sha1.run(sha1.data(), chunk().data(), kBlocks64);
    }
    benchmark::DoNotOptimize(md5);
    benchmark::DoNotOptimize(sha1);
    count_bytes(run);
}

void md5_then_sha256(benchmark::State& run) {
    const DigestKernels& kernels = digest_kernels();
    auto md5 = start_chain<std::uint32_t, 4>();
    auto sha256 = start_chain<std::uint32_t, 8>();
    for (auto _ : run) {
        kernels.md5.run(md5.data(), chunk().data(), kBlocks64);
        kernels.sha256.run(sha256.data(), chunk().data(), kBlocks64);
    }
    benchmark::DoNotOptimize(md5);
    benchmark::DoNotOptimize(sha256);
    count_bytes(run);
}

// Two passes of the single MD5 kernel over the same chunk: the work that md5x2_pair hands to one
// call.
void md5_twice(benchmark::State& run) {
    const DigestKernels& kernels = digest_kernels();
    auto first = start_chain<std::uint32_t, 4>();
    auto second = start_chain<std::uint32_t, 4>();
    for (auto _ : run) {
        kernels.md5.run(first.data(), chunk().data(), kBlocks64);
        kernels.md5.run(second.data(), chunk().data(), kBlocks64);
    }
    benchmark::DoNotOptimize(first);
    benchmark::DoNotOptimize(second);
    count_bytes(run);
}

void md5_twice_then_sha1(benchmark::State& run) {
    const DigestKernels& kernels = digest_kernels();
    auto first = start_chain<std::uint32_t, 4>();
    auto second = start_chain<std::uint32_t, 4>();
    auto sha1 = start_chain<std::uint32_t, 5>();
    for (auto _ : run) {
        kernels.md5.run(first.data(), chunk().data(), kBlocks64);
        kernels.md5.run(second.data(), chunk().data(), kBlocks64);
        kernels.sha1.run(sha1.data(), chunk().data(), kBlocks64);
    }
    benchmark::DoNotOptimize(first);
    benchmark::DoNotOptimize(second);
    benchmark::DoNotOptimize(sha1);
    count_bytes(run);
}

// The SHA-384 chain goes through the SHA-512 kernel, because the two differ only in start words
// and output length, so one compression serves both.
void sha512_twice(benchmark::State& run) {
    const DigestKernels& kernels = digest_kernels();
    auto sha384 = start_chain<std::uint64_t, 8>();
    auto sha512 = start_chain<std::uint64_t, 8>();
    for (auto _ : run) {
        kernels.sha512.run(sha384.data(), chunk().data(), kBlocks128);
        kernels.sha512.run(sha512.data(), chunk().data(), kBlocks128);
    }
    benchmark::DoNotOptimize(sha384);
    benchmark::DoNotOptimize(sha512);
    count_bytes(run);
}

// OpenSSL's digests of the chunk, one after the other.
void openssl_digests(benchmark::State& run, std::vector<const EVP_MD*> algorithms) {
    // Every context is created and started before timing and freed after it. Inside the loop, each
    // context gets the whole chunk in turn, and no final digest is taken.
    std::vector<EVP_MD_CTX*> contexts;
    for (const EVP_MD* algorithm : algorithms) {
        contexts.push_back(EVP_MD_CTX_new());
        EVP_DigestInit_ex(contexts.back(), algorithm, nullptr);
    }
    for (auto _ : run) {
        for (EVP_MD_CTX* context : contexts) EVP_DigestUpdate(context, chunk().data(), kChunk);
    }
    for (EVP_MD_CTX* context : contexts) EVP_MD_CTX_free(context);
    count_bytes(run);
}

// Registers one row per kernel the getter returns, named work/kernel name, with the Kernel passed
// to bench as its argument.
template <class Fn>
void register_kernels(const std::string& work, std::span<const Kernel<Fn>> kernels,
                      void (*bench)(benchmark::State&, Kernel<Fn>)) {
    for (const Kernel<Fn>& kernel : kernels) {
        benchmark::RegisterBenchmark((work + "/" + kernel.name).c_str(), bench, kernel);
    }
}

// Runs during static initialization. Each group registers its kernels, then the separate row, then
// the OpenSSL row, so the rows list in that order.
const bool registered = [] {
    register_kernels("md5+sha1", md5_sha1_kernels(), md5_sha1_pair);
    benchmark::RegisterBenchmark("md5+sha1/separate", md5_then_sha1);
    // openssl_digests receives the algorithms in this order and updates the contexts in that
    // order.
    benchmark::RegisterBenchmark("md5+sha1/openssl", openssl_digests, std::vector{EVP_md5(), EVP_sha1()});
    register_kernels("md5+sha256", md5_sha256_kernels(), md5_sha256_pair);
    benchmark::RegisterBenchmark("md5+sha256/separate", md5_then_sha256);
    benchmark::RegisterBenchmark("md5+sha256/openssl", openssl_digests, std::vector{EVP_md5(), EVP_sha256()});
    register_kernels("md5x2", md5x2_kernels(), md5x2_pair);
    benchmark::RegisterBenchmark("md5x2/separate", md5_twice);
    benchmark::RegisterBenchmark("md5x2/openssl", openssl_digests, std::vector{EVP_md5(), EVP_md5()});
    register_kernels("md5x2+sha1", md5x2_sha1_kernels(), md5x2_sha1_triple);
    benchmark::RegisterBenchmark("md5x2+sha1/separate", md5_twice_then_sha1);
    benchmark::RegisterBenchmark("md5x2+sha1/openssl", openssl_digests,
                                 std::vector{EVP_md5(), EVP_md5(), EVP_sha1()});
    register_kernels("sha384+512", sha384_512_kernels(), sha384_512_pair);
    benchmark::RegisterBenchmark("sha384+512/separate", sha512_twice);
    benchmark::RegisterBenchmark("sha384+512/openssl", openssl_digests, std::vector{EVP_sha384(), EVP_sha512()});
    return true;
}();

}  // namespace
