// Any message, cut into any pieces: every engine and every kernel this CPU
// can run must give the digest of the message fed whole through the
// portable kernel, and must leave the caller's bytes as they were. The
// CRC-32 is also held against a bit-at-a-time CRC written out here, and the
// kernels that run several chains at once (over the same bytes, or over
// sixteen strings in lanes) against the single-chain ones,
// and the joint updates (several digests fed together) against the single
// updates, with the dispatched kernels and the portable ones.
//
// Input layout: two bytes seed the cutting, the rest is the message.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "digest/crc32.h"
#include "digest/dispatch.h"
#include "digest/joint_update.h"
#include "digest/md5.h"
#include "digest/sha1.h"
#include "digest/sha256.h"
#include "digest/sha512.h"
#include "fuzz/fuzz_target.h"

namespace {

struct Message {
    std::vector<std::uint8_t> storage;  // the message starts `misalign` bytes in
    std::size_t misalign = 0;
    std::size_t size = 0;
    const std::uint8_t* data() const { return storage.data() + misalign; }
};

// Piece lengths from a small generator: empty pieces, short ones, lengths
// around the 64- and 128-byte blocks, and long runs.
class Cutter {
public:
    explicit Cutter(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}

    std::size_t next_piece(std::size_t left) {
        std::uint32_t r = step();
        std::size_t piece = 0;
        switch (r % 5) {
            case 0: piece = r >> 16 & 1; break;
            case 1: piece = 1 + (r >> 8) % 130; break;
            case 2: piece = 64 * (1 + (r >> 8) % 4) + (r >> 16) % 3 - 1; break;
            case 3: piece = 128 * (1 + (r >> 8) % 4) + (r >> 16) % 3 - 1; break;
            default: piece = (r >> 8) % 4097; break;
        }
        return piece < left ? piece : left;
    }

private:
    std::uint32_t step() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    std::uint32_t state_;
};

// Calls feed(pointer, length) over the message in the pieces of `seed`.
template <class Feed>
void feed_in_pieces(const Message& message, std::uint32_t seed, Feed feed) {
    Cutter cutter(seed);
    std::size_t at = 0;
    std::size_t empty_pieces = 0;
    while (at < message.size || empty_pieces == 0) {
        std::size_t piece = cutter.next_piece(message.size - at);
        if (piece == 0) ++empty_pieces;
        feed(message.data() + at, piece);
        at += piece;
    }
}

std::uint32_t bitwise_crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? crc >> 1 ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

template <std::size_t N>
using Digest = std::array<std::uint8_t, N>;

Digest<16> md5_of(const Message& m, std::uint32_t seed, bool whole) {
    Md5State state;
    md5_init(state);
    if (whole) {
        md5_update(state, m.data(), m.size);
    } else {
        feed_in_pieces(m, seed, [&](const std::uint8_t* p, std::size_t n) { md5_update(state, p, n); });
    }
    md5_final(state);
    Digest<16> digest;
    std::memcpy(digest.data(), state.digest, digest.size());
    return digest;
}

Digest<20> sha1_of(const Message& m, std::uint32_t seed, bool whole) {
    Sha1State state;
    sha1_init(state);
    if (whole) {
        sha1_update(state, m.data(), m.size);
    } else {
        feed_in_pieces(m, seed, [&](const std::uint8_t* p, std::size_t n) { sha1_update(state, p, n); });
    }
    Digest<20> digest;
    sha1_final(digest.data(), state);
    return digest;
}

Digest<32> sha256_of(const Message& m, std::uint32_t seed, bool whole) {
    Sha256State state;
    sha256_reset(state);
    if (whole) {
        sha256_update(state, m.data(), m.size);
    } else {
        feed_in_pieces(m, seed, [&](const std::uint8_t* p, std::size_t n) { sha256_update(state, p, n); });
    }
    Digest<32> digest;
    sha256_final(state, digest.data());
    return digest;
}

template <std::size_t N>
Digest<N> sha512_family_of(const Message& m, std::uint32_t seed, bool whole) {
    Sha512State state;
    if (N == 48) sha384_reset(state); else sha512_reset(state);
    if (whole) {
        sha512_update(state, m.data(), m.size);
    } else {
        feed_in_pieces(m, seed, [&](const std::uint8_t* p, std::size_t n) { sha512_update(state, p, n); });
    }
    Digest<N> digest;
    if constexpr (N == 48) sha384_final(state, digest.data()); else sha512_final(state, digest.data());
    return digest;
}

DigestKernels portable_kernels() {
    DigestKernels kernels = digest_kernels();
    kernels.md5 = md5_kernels().front();
    kernels.sha1 = sha1_kernels().front();
    kernels.sha256 = sha256_kernels().front();
    kernels.sha512 = sha512_kernels().front();
    kernels.crc32 = crc32_kernels().front();
    return kernels;
}

void check_md5_sha1_crc(const Message& m, std::uint32_t seed) {
    Digest<16> md5_whole;
    Digest<20> sha1_whole;
    {
        ScopedKernels portable(portable_kernels());
        md5_whole = md5_of(m, seed, true);
        sha1_whole = sha1_of(m, seed, true);
    }
    const std::uint32_t crc_whole = bitwise_crc32(m.data(), m.size);
    for (const auto& kernel : md5_kernels()) {
        DigestKernels kernels = digest_kernels();
        kernels.md5 = kernel;
        ScopedKernels pinned(kernels);
        FUZZ_CHECK(md5_of(m, seed, false) == md5_whole);
    }
    for (const auto& kernel : sha1_kernels()) {
        DigestKernels kernels = digest_kernels();
        kernels.sha1 = kernel;
        ScopedKernels pinned(kernels);
        FUZZ_CHECK(sha1_of(m, seed, false) == sha1_whole);
    }
    for (const auto& kernel : crc32_kernels()) {
        DigestKernels kernels = digest_kernels();
        kernels.crc32 = kernel;
        ScopedKernels pinned(kernels);
        FUZZ_CHECK(~crc32_update(m.size, 0xFFFFFFFF, m.data()) == crc_whole);
        std::uint32_t crc = 0xFFFFFFFF;
        feed_in_pieces(m, seed, [&](const std::uint8_t* p, std::size_t n) { crc = crc32_update(n, crc, p); });
        FUZZ_CHECK(~crc == crc_whole);
    }
}

void check_sha2(const Message& m, std::uint32_t seed) {
    Digest<32> sha256_whole;
    Digest<48> sha384_whole;
    Digest<64> sha512_whole;
    {
        ScopedKernels portable(portable_kernels());
        sha256_whole = sha256_of(m, seed, true);
        sha384_whole = sha512_family_of<48>(m, seed, true);
        sha512_whole = sha512_family_of<64>(m, seed, true);
    }
    for (const auto& kernel : sha256_kernels()) {
        DigestKernels kernels = digest_kernels();
        kernels.sha256 = kernel;
        ScopedKernels pinned(kernels);
        FUZZ_CHECK(sha256_of(m, seed, false) == sha256_whole);
    }
    for (const auto& kernel : sha512_kernels()) {
        DigestKernels kernels = digest_kernels();
        kernels.sha512 = kernel;
        ScopedKernels pinned(kernels);
        FUZZ_CHECK((sha512_family_of<48>(m, seed, false) == sha384_whole));
        FUZZ_CHECK((sha512_family_of<64>(m, seed, false) == sha512_whole));
    }
}

// Starting chains that depend on the seed: the kernels that run several
// chains at once must keep each apart from the others from any start.
template <class Word, std::size_t N>
std::array<Word, N> seeded_chain(std::uint32_t seed, std::uint32_t which) {
    std::array<Word, N> chain;
    std::uint64_t x = 0x9E3779B97F4A7C15ull * (seed + 1) + which;
    for (Word& word : chain) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        word = static_cast<Word>(x);
    }
    return chain;
}

// Every kernel that runs several chains over the message's whole blocks
// leaves each chain as the single-chain portable kernels do.
void check_joint_kernels(const Message& m, std::uint32_t seed) {
    const std::size_t blocks64 = m.size / 64;
    const auto md5 = seeded_chain<std::uint32_t, 4>(seed, 0);
    const auto md5_other = seeded_chain<std::uint32_t, 4>(seed, 1);
    const auto sha1 = seeded_chain<std::uint32_t, 5>(seed, 2);
    const auto sha256 = seeded_chain<std::uint32_t, 8>(seed, 3);
    auto md5_expected = md5, md5_other_expected = md5_other;
    auto sha1_expected = sha1;
    auto sha256_expected = sha256;
    md5_blocks_portable(md5_expected.data(), m.data(), blocks64);
    md5_blocks_portable(md5_other_expected.data(), m.data(), blocks64);
    sha1_blocks_portable(sha1_expected.data(), m.data(), blocks64);
    sha256_blocks_portable(sha256_expected.data(), m.data(), blocks64);
    for (const auto& kernel : joint_md5_sha1_kernels()) {
        auto a = md5;
        auto b = sha1;
        kernel.run(a.data(), b.data(), m.data(), blocks64);
        FUZZ_CHECK(a == md5_expected && b == sha1_expected);
    }
    for (const auto& kernel : joint_md5_sha256_kernels()) {
        auto a = md5;
        auto b = sha256;
        kernel.run(a.data(), b.data(), m.data(), blocks64);
        FUZZ_CHECK(a == md5_expected && b == sha256_expected);
    }
    for (const auto& kernel : joint_md5_sha1_sha256_kernels()) {
        auto a = md5;
        auto b = sha1;
        auto c = sha256;
        kernel.run(a.data(), b.data(), c.data(), m.data(), blocks64);
        FUZZ_CHECK(a == md5_expected && b == sha1_expected && c == sha256_expected);
    }
    for (const auto& kernel : joint_md5_md5_kernels()) {
        auto a = md5, b = md5_other;
        kernel.run(a.data(), b.data(), m.data(), blocks64);
        FUZZ_CHECK(a == md5_expected && b == md5_other_expected);
    }
    for (const auto& kernel : joint_md5_md5_sha1_kernels()) {
        auto a = md5, b = md5_other;
        auto c = sha1;
        kernel.run(a.data(), b.data(), c.data(), m.data(), blocks64);
        FUZZ_CHECK(a == md5_expected && b == md5_other_expected && c == sha1_expected);
    }

    // Sixteen strings of the message, overlapping, each lane with a block
    // count of its own (none included).
    const std::size_t stride = 1 + seed % 97;
    std::uint32_t lanes_chains[kMd5Lanes][4], lanes_expected[kMd5Lanes][4], lanes_blocks[kMd5Lanes];
    for (std::size_t lane = 0; lane < kMd5Lanes; ++lane) {
        const auto chain = seeded_chain<std::uint32_t, 4>(seed, static_cast<std::uint32_t>(6 + lane));
        const std::size_t start = std::min(m.size, lane * stride);
        const std::size_t most = (m.size - start) / 64, fewer = (seed >> lane) & 3;
        lanes_blocks[lane] = static_cast<std::uint32_t>(most > fewer ? most - fewer : 0);
        std::copy(chain.begin(), chain.end(), lanes_expected[lane]);
        md5_blocks_portable(lanes_expected[lane], m.data() + start, lanes_blocks[lane]);
    }
    for (const auto& kernel : md5_lanes_kernels()) {
        for (std::size_t lane = 0; lane < kMd5Lanes; ++lane) {
            const auto chain = seeded_chain<std::uint32_t, 4>(seed, static_cast<std::uint32_t>(6 + lane));
            std::copy(chain.begin(), chain.end(), lanes_chains[lane]);
        }
        // A lane past the message's end has no blocks and reads nothing.
        kernel.run(lanes_chains, m.data(), stride, lanes_blocks);
        FUZZ_CHECK(std::memcmp(lanes_chains, lanes_expected, sizeof lanes_chains) == 0);
    }

    const std::size_t blocks128 = m.size / 128;
    const auto sha384 = seeded_chain<std::uint64_t, 8>(seed, 4);
    const auto sha512 = seeded_chain<std::uint64_t, 8>(seed, 5);
    auto sha384_expected = sha384, sha512_expected = sha512;
    sha512_blocks_portable(sha384_expected.data(), m.data(), blocks128);
    sha512_blocks_portable(sha512_expected.data(), m.data(), blocks128);
    for (const auto& kernel : joint_sha384_sha512_kernels()) {
        auto a = sha384, b = sha512;
        kernel.run(a.data(), b.data(), m.data(), blocks128);
        FUZZ_CHECK(a == sha384_expected && b == sha512_expected);
    }
}

// Every state a joint update feeds. The second MD5 starts `offset` bytes
// into the message, as a segment's MD5 starts into the whole stream; the
// third goes with SHA-256.
struct JointStates {
    Md5State md5, md5_second, md5_third;
    Sha1State sha1;
    Sha256State sha256;
    Sha512State sha384, sha512;

    JointStates() {
        for (Md5State* state : {&md5, &md5_second, &md5_third}) md5_init(*state);
        sha1_init(sha1);
        sha256_reset(sha256);
        sha384_reset(sha384);
        sha512_reset(sha512);
    }

    // Every digest, one after the other.
    std::vector<std::uint8_t> finish() {
        std::vector<std::uint8_t> digests;
        for (Md5State* state : {&md5, &md5_second, &md5_third}) {
            md5_final(*state);
            digests.insert(digests.end(), state->digest, state->digest + 16);
        }
        std::uint8_t digest[64];
        sha1_final(digest, sha1);
        digests.insert(digests.end(), digest, digest + 20);
        sha256_final(sha256, digest);
        digests.insert(digests.end(), digest, digest + 32);
        sha384_final(sha384, digest);
        digests.insert(digests.end(), digest, digest + 48);
        sha512_final(sha512, digest);
        digests.insert(digests.end(), digest, digest + 64);
        return digests;
    }
};

// The message fed to each digest on its own, whole.
std::vector<std::uint8_t> singly(const Message& m, std::size_t offset) {
    JointStates s;
    md5_update(s.md5, m.data(), m.size);
    md5_update(s.md5_second, m.data() + offset, m.size - offset);
    md5_update(s.md5_third, m.data(), m.size);
    sha1_update(s.sha1, m.data(), m.size);
    sha256_update(s.sha256, m.data(), m.size);
    sha512_update(s.sha384, m.data(), m.size);
    sha512_update(s.sha512, m.data(), m.size);
    return s.finish();
}

// The same through the joint updates, in the pieces of `seed`: the first
// `offset` bytes without the second MD5, the rest with it, each piece
// through one of the ways of feeding the two MD5s and SHA-1 in turn.
std::vector<std::uint8_t> jointly(const Message& m, std::uint32_t seed, std::size_t offset) {
    JointStates s;
    auto rest = [&](const std::uint8_t* p, std::size_t n) {
        joint_md5_sha256_update(s.md5_third, s.sha256, p, n);
        joint_sha384_sha512_update(s.sha384, s.sha512, p, n);
    };
    joint_md5_sha1_update(s.md5, s.sha1, m.data(), offset);
    rest(m.data(), offset);
    std::uint32_t turn = seed;
    const Message segment{m.storage, m.misalign + offset, m.size - offset};
    feed_in_pieces(segment, seed, [&](const std::uint8_t* p, std::size_t n) {
        switch (turn++ % 3) {
        case 0:
            joint_md5_md5_sha1_update(s.md5, s.md5_second, s.sha1, p, n);
            break;
        case 1:
            joint_md5_md5_update(s.md5, s.md5_second, p, n);
            sha1_update(s.sha1, p, n);
            break;
        default:
            joint_md5_sha1_update(s.md5, s.sha1, p, n);
            md5_update(s.md5_second, p, n);
            break;
        }
        rest(p, n);
    });
    return s.finish();
}

void check_joint_updates(const Message& m, std::uint32_t seed) {
    const std::size_t offset = m.size == 0 ? 0 : seed % 200 % (m.size + 1);
    std::vector<std::uint8_t> expected;
    {
        ScopedKernels portable(portable_kernels());
        expected = singly(m, offset);
    }
    FUZZ_CHECK(jointly(m, seed, offset) == expected);
    DigestKernels all_portable = portable_kernels();
    all_portable.joint_md5_sha1 = joint_md5_sha1_kernels().front();
    all_portable.joint_md5_sha256 = joint_md5_sha256_kernels().front();
    all_portable.joint_md5_md5 = joint_md5_md5_kernels().front();
    all_portable.joint_md5_md5_sha1 = joint_md5_md5_sha1_kernels().front();
    all_portable.joint_sha384_sha512 = joint_sha384_sha512_kernels().front();
    ScopedKernels portable(all_portable);
    FUZZ_CHECK(jointly(m, seed, offset) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t seed = size >= 2 ? data[0] | data[1] << 8 : 0;
    const std::uint8_t* body = size >= 2 ? data + 2 : data;
    Message m;
    m.size = size >= 2 ? size - 2 : size;
    m.misalign = seed % 16;
    m.storage.reserve(1);  // never a null pointer, even for an empty message
    m.storage.assign(m.misalign, 0xA5);
    m.storage.insert(m.storage.end(), body, body + m.size);
    const std::vector<std::uint8_t> before = m.storage;

    check_md5_sha1_crc(m, seed);
    check_sha2(m, seed);
    check_joint_kernels(m, seed);
    check_joint_updates(m, seed);
    FUZZ_CHECK(m.storage == before);  // no engine writes into the caller's bytes
    return 0;
}
