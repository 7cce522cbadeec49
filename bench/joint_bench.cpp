// The kernels that run several chains over the same blocks, one 64 KiB chunk
// per call, each beside the same work done the other ways: the engines'
// chosen single-chain kernels one after the other ("separate"), and
// OpenSSL's digests one after the other. The "update" rows feed the chunks
// through the joint updates (digest/joint_update.h) the jobs call, with the
// chosen kernels, one byte off a block boundary so that each call also
// completes and keeps a pending block. The single digests alone are the
// rows md5/*, sha1/*, sha256/* and sha512/* of the other files.
//
//   engine_bench --benchmark_filter='^(md5|sha1|sha256|sha512)/|\+'

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "digest/dispatch.h"
#include "digest/joint_update.h"

namespace {

constexpr std::size_t kChunk = 65536;
constexpr std::size_t kBlocks64 = kChunk / 64;
constexpr std::size_t kBlocks128 = kChunk / 128;

// Chains with some start: the kernels' speed does not depend on it.
template <class Word, std::size_t N>
std::array<Word, N> chain() {
    std::array<Word, N> words;
    for (std::size_t i = 0; i < N; ++i) words[i] = static_cast<Word>(0x9E3779B97F4A7C15ull * (i + 1));
    return words;
}

std::array<std::uint32_t, 4> md5_chain() { return chain<std::uint32_t, 4>(); }
std::array<std::uint32_t, 5> sha1_chain() { return chain<std::uint32_t, 5>(); }
std::array<std::uint32_t, 8> sha256_chain() { return chain<std::uint32_t, 8>(); }
std::array<std::uint64_t, 8> sha512_chain() { return chain<std::uint64_t, 8>(); }

// A row that runs `pass` over one 64 KiB chunk of random bytes per iteration.
void add_row(const std::string& name, std::function<void(const std::uint8_t*)> pass) {
    benchmark::RegisterBenchmark(name.c_str(), [pass](benchmark::State& run) {
        std::vector<std::uint8_t> chunk(kChunk);
        std::mt19937 random(16);
        for (auto& byte : chunk) byte = static_cast<std::uint8_t>(random());
        for (auto _ : run) {
            pass(chunk.data());
            benchmark::ClobberMemory();
        }
        run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * kChunk));
    });
}

// OpenSSL's digests of each chunk, one after the other. The contexts live
// as long as the program.
void add_openssl_row(const std::string& name, std::vector<const EVP_MD*> algorithms) {
    auto contexts = std::make_shared<std::vector<EVP_MD_CTX*>>();
    for (const EVP_MD* algorithm : algorithms) {
        contexts->push_back(EVP_MD_CTX_new());
        EVP_DigestInit_ex(contexts->back(), algorithm, nullptr);
    }
    add_row(name, [contexts](const std::uint8_t* data) {
        for (EVP_MD_CTX* context : *contexts) EVP_DigestUpdate(context, data, kChunk);
    });
}

// A row that feeds each chunk to `states` through `update`, the stream
// kept one byte past a block boundary.
template <class States, class Update>
void add_update_row(const std::string& name, Update update) {
    add_row(name, [update, states = std::make_shared<States>()](const std::uint8_t* data) {
        if (!states->one_byte_in) {
            update(*states, data, 1);
            states->one_byte_in = true;
        }
        update(*states, data, kChunk);
    });
}

struct Md5Sha2States {
    Md5State md5{}, md5_second{};
    Sha1State sha1{};
    Sha256State sha256{};
    Sha512State sha384{}, sha512{};
    bool one_byte_in = false;
    Md5Sha2States() {
        md5_init(md5);
        md5_init(md5_second);
        sha1_init(sha1);
        sha256_reset(sha256);
        sha384_reset(sha384);
        sha512_reset(sha512);
    }
};

void add_update_rows() {
    using S = Md5Sha2States;
    add_update_row<S>("md5+sha1/update",
                      [](S& s, const std::uint8_t* p, std::size_t n) { joint_md5_sha1_update(s.md5, s.sha1, p, n); });
    add_update_row<S>("md5+sha256/update", [](S& s, const std::uint8_t* p, std::size_t n) {
        joint_md5_sha256_update(s.md5, s.sha256, p, n);
    });
    add_update_row<S>("md5+sha1+sha256/update", [](S& s, const std::uint8_t* p, std::size_t n) {
        joint_md5_sha1_sha256_update(s.md5, s.sha1, s.sha256, p, n);
    });
    add_update_row<S>("md5+md5/update", [](S& s, const std::uint8_t* p, std::size_t n) {
        joint_md5_md5_update(s.md5, s.md5_second, p, n);
    });
    add_update_row<S>("md5+md5+sha1/update", [](S& s, const std::uint8_t* p, std::size_t n) {
        joint_md5_md5_sha1_update(s.md5, s.md5_second, s.sha1, p, n);
    });
    add_update_row<S>("sha384+sha512/update", [](S& s, const std::uint8_t* p, std::size_t n) {
        joint_sha384_sha512_update(s.sha384, s.sha512, p, n);
    });
}

const bool registered = [] {
    add_update_rows();
    const DigestKernels& single = digest_kernels();

    for (const auto& kernel : joint_md5_sha1_kernels()) {
        add_row(std::string("md5+sha1/") + kernel.name,
                [=, md5 = md5_chain(), sha1 = sha1_chain()](const std::uint8_t* data) mutable {
                    kernel.run(md5.data(), sha1.data(), data, kBlocks64);
                });
    }
    add_row("md5+sha1/separate", [=, md5 = md5_chain(), sha1 = sha1_chain()](const std::uint8_t* data) mutable {
        single.md5.run(md5.data(), data, kBlocks64);
        single.sha1.run(sha1.data(), data, kBlocks64);
    });
    add_openssl_row("md5+sha1/openssl", {EVP_md5(), EVP_sha1()});

    // Two streams' MD5 and SHA-1 (many files hashed side by side): a chunk of
    // each per iteration, so the rate is per stream; against the joint rows,
    // twice the rate would be free.
    for (const auto& kernel : paired_md5_sha1_kernels()) {
        add_row(std::string("2x md5+sha1/") + kernel.name,
                [=, md5_a = md5_chain(), sha1_a = sha1_chain(), md5_b = md5_chain(),
                 sha1_b = sha1_chain()](const std::uint8_t* data) mutable {
                    kernel.run(md5_a.data(), sha1_a.data(), data, md5_b.data(), sha1_b.data(), data, kBlocks64);
                });
    }

    // Sixteen MD5 chains over sixteen strings of 4 KiB (a hash log's
    // windows): 64 KiB per iteration, like the other rows, so that its cost
    // against md5/* is the lanes kernel's cost per byte. The strings lie a
    // little more than 4 KiB apart, as the window lanes do.
    for (const auto& kernel : md5_lanes_kernels()) {
        constexpr std::size_t kString = kChunk / kMd5Lanes, kStride = kString + 3 * 64;
        auto strings = std::make_shared<std::vector<std::uint8_t>>(kMd5Lanes * kStride, std::uint8_t{0x5A});
        add_row(std::string("16x md5/") + kernel.name, [=](const std::uint8_t*) mutable {
            std::uint32_t chains[kMd5Lanes][4] = {};
            std::uint32_t blocks[kMd5Lanes];
            std::fill(std::begin(blocks), std::end(blocks), static_cast<std::uint32_t>(kString / 64));
            kernel.run(chains, strings->data(), kStride, blocks);
            benchmark::DoNotOptimize(chains);
        });
    }

    for (const auto& kernel : joint_md5_sha256_kernels()) {
        add_row(std::string("md5+sha256/") + kernel.name,
                [=, md5 = md5_chain(), sha256 = sha256_chain()](const std::uint8_t* data) mutable {
                    kernel.run(md5.data(), sha256.data(), data, kBlocks64);
                });
    }
    add_row("md5+sha256/separate", [=, md5 = md5_chain(), sha256 = sha256_chain()](const std::uint8_t* data) mutable {
        single.md5.run(md5.data(), data, kBlocks64);
        single.sha256.run(sha256.data(), data, kBlocks64);
    });
    add_openssl_row("md5+sha256/openssl", {EVP_md5(), EVP_sha256()});

    // Against the joint MD5 + SHA-1 pass followed by SHA-256, the way the
    // engines ran all three before this kernel.
    for (const auto& kernel : joint_md5_sha1_sha256_kernels()) {
        add_row(std::string("md5+sha1+sha256/") + kernel.name,
                [=, md5 = md5_chain(), sha1 = sha1_chain(), sha256 = sha256_chain()](const std::uint8_t* data) mutable {
                    kernel.run(md5.data(), sha1.data(), sha256.data(), data, kBlocks64);
                });
    }
    add_row("md5+sha1+sha256/separate",
            [=, md5 = md5_chain(), sha1 = sha1_chain(), sha256 = sha256_chain()](const std::uint8_t* data) mutable {
                single.joint_md5_sha1.run(md5.data(), sha1.data(), data, kBlocks64);
                single.sha256.run(sha256.data(), data, kBlocks64);
            });
    add_openssl_row("md5+sha1+sha256/openssl", {EVP_md5(), EVP_sha1(), EVP_sha256()});

    for (const auto& kernel : joint_md5_md5_kernels()) {
        add_row(std::string("md5+md5/") + kernel.name,
                [=, first = md5_chain(), second = md5_chain()](const std::uint8_t* data) mutable {
                    kernel.run(first.data(), second.data(), data, kBlocks64);
                });
    }
    add_row("md5+md5/separate", [=, first = md5_chain(), second = md5_chain()](const std::uint8_t* data) mutable {
        single.md5.run(first.data(), data, kBlocks64);
        single.md5.run(second.data(), data, kBlocks64);
    });
    add_openssl_row("md5+md5/openssl", {EVP_md5(), EVP_md5()});

    for (const auto& kernel : joint_md5_md5_sha1_kernels()) {
        add_row(std::string("md5+md5+sha1/") + kernel.name,
                [=, first = md5_chain(), second = md5_chain(), sha1 = sha1_chain()](const std::uint8_t* data) mutable {
                    kernel.run(first.data(), second.data(), sha1.data(), data, kBlocks64);
                });
    }
    add_row("md5+md5+sha1/separate",
            [=, first = md5_chain(), second = md5_chain(), sha1 = sha1_chain()](const std::uint8_t* data) mutable {
                single.md5.run(first.data(), data, kBlocks64);
                single.md5.run(second.data(), data, kBlocks64);
                single.sha1.run(sha1.data(), data, kBlocks64);
            });
    add_openssl_row("md5+md5+sha1/openssl", {EVP_md5(), EVP_md5(), EVP_sha1()});

    for (const auto& kernel : joint_sha384_sha512_kernels()) {
        add_row(std::string("sha384+sha512/") + kernel.name,
                [=, sha384 = sha512_chain(), sha512 = sha512_chain()](const std::uint8_t* data) mutable {
                    kernel.run(sha384.data(), sha512.data(), data, kBlocks128);
                });
    }
    add_row("sha384+sha512/separate",
            [=, sha384 = sha512_chain(), sha512 = sha512_chain()](const std::uint8_t* data) mutable {
                single.sha512.run(sha384.data(), data, kBlocks128);
                single.sha512.run(sha512.data(), data, kBlocks128);
            });
    add_openssl_row("sha384+sha512/openssl", {EVP_sha384(), EVP_sha512()});
    return true;
}();

}  // namespace
