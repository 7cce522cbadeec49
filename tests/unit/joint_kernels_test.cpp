// The kernels that run several chains over the same blocks (MD5 beside SHA-1,
// SHA-256 or both, two MD5 chains, SHA-384 beside SHA-512). Every variant this
// CPU can run must leave each chain exactly as the single-chain portable
// kernels leave it over the same blocks, from any starting chains and any
// address, and must give the published digests once the padding is added.
#include "digest/dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/support/reference.h"
#include "tests/unit/engine_testing.h"

namespace {

// ---- blocks from any address, chains from anywhere --------------------------

// Block counts around the kernels' own groupings (one block, the four
// blocks of a vector schedule) and a long run.
constexpr std::size_t kBlockCounts[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 17, 100};
// Offsets from an aligned allocation. 0 keeps the buffer's own alignment; 1, 5 and 13 are odd, so
// they leave the blocks off every word boundary.
constexpr std::size_t kMisalignments[] = {0, 1, 5, 13};

// `blocks` random blocks placed `misalign` bytes into a buffer.
struct RandomBlocks {
    // Owns every byte; only the bytes from `misalign` onward are the blocks.
    std::vector<std::uint8_t> storage;
    std::size_t misalign;
    // The start of the first block, `misalign` bytes into storage.
    const std::uint8_t* data() const { return storage.data() + misalign; }
};

RandomBlocks random_blocks(std::size_t blocks, std::size_t block_size, std::size_t misalign, std::mt19937& random) {
    // Exactly misalign + blocks * block_size bytes, so the last block ends at the end of the
    // storage. Zero blocks leaves only the offset bytes.
    RandomBlocks made{std::vector<std::uint8_t>(misalign + blocks * block_size), misalign};
    // Each byte is the low 8 bits of one draw. The offset bytes are drawn too, which shifts the
    // draws of every later case.
    for (auto& byte : made.storage) byte = static_cast<std::uint8_t>(random());
    return made;
}

template <class Word, std::size_t N>
std::array<Word, N> random_chain(std::mt19937_64& random) {
    std::array<Word, N> chain;
    // Each word keeps the low bits of a 64-bit draw: all 64 for SHA-384/512 words, the low 32 for
    // MD5 and SHA-1/256 words.
    for (Word& word : chain) word = static_cast<Word>(random());
    return chain;
}

// Calls check(data, blocks, chains, label) for every block count and
// misalignment, over random blocks.
template <class Check>
void for_every_case(std::size_t block_size, Check check) {
    // The seeds depend only on the block size. Every run repeats the same cases, and the 64- and
    // 128-byte suites get different data.
    std::mt19937 bytes(block_size);
    std::mt19937_64 chains(block_size + 1);
    for (std::size_t blocks : kBlockCounts) {
        for (std::size_t misalign : kMisalignments) {
            // Each case gets a fresh buffer, but the byte generator carries over, so each case's
            // bytes depend on the cases drawn before it.
            const RandomBlocks input = random_blocks(blocks, block_size, misalign, bytes);
            // The chain generator goes to check, which draws the starting chains from it in the
            // order it declares them.
            check(input.data(), blocks, chains,
                  std::to_string(blocks) + " blocks at +" + std::to_string(misalign));
        }
    }
}

// ---- padding and digests written out here, apart from the engines ----------

// What is left of `message` after its whole blocks, padded as MD5 and SHA
// pad: 0x80, zeros, then the bit length of `hashed_before` + the message in
// the last `length_size` bytes of a block, in the given byte order.
std::vector<std::uint8_t> padded_tail(const std::vector<std::uint8_t>& message, std::size_t hashed_before,
                                      std::size_t block_size, std::size_t length_size, bool big_endian) {
    // The bytes in whole blocks; the tail starts after them.
    const std::size_t whole = message.size() / block_size * block_size;
    std::vector<std::uint8_t> tail(message.begin() + static_cast<std::ptrdiff_t>(whole), message.end());
    tail.push_back(0x80);
    while (tail.size() % block_size != block_size - length_size) tail.push_back(0);
    // hashed_before counts the bytes hashed before this message, so the length covers them too: 64
    // for the MD5 chain that starts after the prefix. For "abc" alone, bits is 24.
    const std::uint64_t bits = 8 * static_cast<std::uint64_t>(hashed_before + message.size());
    for (std::size_t i = 0; i < length_size; ++i) {
        const std::size_t shift = 8 * (big_endian ? length_size - 1 - i : i);
        // A 16-byte field has 8 bytes above a 64-bit count, and they are written as zeros because
        // shifting a 64-bit value by 64 or more is undefined. For "abc", 0x18 comes first for MD5
        // and last for SHA.
        tail.push_back(shift < 64 ? static_cast<std::uint8_t>(bits >> shift) : 0);
    }
    return tail;
}

// Only these blocks go to a kernel under test; the rest goes to padded_tail.
std::size_t whole_blocks(const std::vector<std::uint8_t>& message, std::size_t block_size) {
    return message.size() / block_size;
}

// MD5 pads 64-byte blocks with an 8-byte length, least significant byte first.
std::vector<std::uint8_t> md5_tail(const std::vector<std::uint8_t>& message, std::size_t hashed_before = 0) {
    return padded_tail(message, hashed_before, 64, 8, false);
}

// SHA-1 and SHA-256 pad 64-byte blocks with an 8-byte length, most significant byte first.
std::vector<std::uint8_t> sha1_sha256_tail(const std::vector<std::uint8_t>& message) {
    return padded_tail(message, 0, 64, 8, true);
}

// SHA-384 and SHA-512 pad 128-byte blocks with a 16-byte length, most significant byte first.
std::vector<std::uint8_t> sha384_sha512_tail(const std::vector<std::uint8_t>& message) {
    return padded_tail(message, 0, 128, 16, true);
}

// Upper-case hex of `count` words, each written most significant byte
// first (SHA) or least significant first (MD5).
template <class Word>
std::string hex_of(const Word* words, std::size_t count, bool big_endian) {
    std::string text;
    char pair[3];
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < sizeof(Word); ++j) {
            // Byte j of the word: 0x67452301 gives "67452301" most significant first and
            // "01234567" least significant first.
            const std::size_t shift = 8 * (big_endian ? sizeof(Word) - 1 - j : j);
            // pair holds two digits and the terminator; upper case matches the digest strings in
            // the table.
            std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>((words[i] >> shift) & 0xFF));
            text += pair;
        }
    }
    return text;
}

std::string md5_hex(const std::uint32_t chain[4]) { return hex_of(chain, 4, false); }

// Each chain finished by the single-chain portable kernels.
std::string finish_md5(std::array<std::uint32_t, 4> chain, const std::vector<std::uint8_t>& message,
                       std::size_t hashed_before = 0) {
    // The chain comes by value, so the caller's array is untouched. The padded tail is one or two
    // blocks.
    const std::vector<std::uint8_t> tail = md5_tail(message, hashed_before);
    md5_blocks_portable(chain.data(), tail.data(), tail.size() / 64);
    return md5_hex(chain.data());
}

std::string finish_sha1(std::array<std::uint32_t, 5> chain, const std::vector<std::uint8_t>& message) {
    const std::vector<std::uint8_t> tail = sha1_sha256_tail(message);
    sha1_blocks_portable(chain.data(), tail.data(), tail.size() / 64);
    // Five words, each written most significant byte first.
    return hex_of(chain.data(), 5, true);
}

std::string finish_sha256(std::array<std::uint32_t, 8> chain, const std::vector<std::uint8_t>& message) {
    const std::vector<std::uint8_t> tail = sha1_sha256_tail(message);
    sha256_blocks_portable(chain.data(), tail.data(), tail.size() / 64);
    // Eight words, each written most significant byte first.
    return hex_of(chain.data(), 8, true);
}

// The starting chains of the standards (RFC 1321, FIPS 180), written out
// here so that these tests stand apart from the engines' own state.
constexpr std::array<std::uint32_t, 4> kMd5Start = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
constexpr std::array<std::uint32_t, 5> kSha1Start = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
constexpr std::array<std::uint32_t, 8> kSha256Start = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
// SHA-384 differs from SHA-512 only in these starting words and in keeping six of the eight output
// words, so both run through the SHA-512 kernel.
constexpr std::array<std::uint64_t, 8> kSha384Start = {
    0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
    0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4,
};
constexpr std::array<std::uint64_t, 8> kSha512Start = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
};

// ---- known answers ---------------------------------------------------------

// The published vectors (RFC 1321 for MD5, FIPS 180 for SHA) with the other
// digests of the same messages from coreutils and Python's hashlib, and one
// random message of a random length with all its digests from hashlib.
struct KnownMessage {
    // Names the message in the failure output.
    std::string label;
    std::vector<std::uint8_t> bytes;
    // For "random", filled by the reference rather than written out.
    ReferenceDigests digests;  // the crc32 field unused
    // MD5 of md5_prefix() and then the message: the second chain of the
    // joint MD5 kernels starts after that prefix.
    std::string md5_after_prefix;
};

const std::vector<std::uint8_t>& md5_prefix() {
    // 64 bytes is exactly one MD5 block, so md5_after_prefix_start reaches the second chain's
    // start with a single block.
    static const std::vector<std::uint8_t> prefix = pattern_bytes(64, 64);
    return prefix;
}

// Written-out answers for fixed messages, plus one random message answered by the reference. Each
// message's MD5 after the prefix is then fetched for all messages in one batch.
std::vector<KnownMessage> make_known_messages() {
    const std::string k896Bits =
        "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopq"
        "klmnopqrlmnopqrsmnopqrstnopqrstu";
    std::vector<KnownMessage> messages = {
        {"empty", {}, {"", "D41D8CD98F00B204E9800998ECF8427E", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709",
          "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855",
          "38B060A751AC96384CD9327EB1B1E36A21FDB71114BE07434C0CC7BF63F6E1DA274EDEBFE76F65FBD51AD2F14898B95B",
          "CF83E1357EEFB8BDF1542850D66D8007D620E4050B5715DC83F4A921D36CE9CE"
          "47D0D13C5D85F2B0FF8318D2877EEC2F63B931BD47417A81A538327AF927DA3E"}, ""},
        {"abc", bytes_of("abc"), {"", "900150983CD24FB0D6963F7D28E17F72", "A9993E364706816ABA3E25717850C26C9CD0D89D",
          "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
          "CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED1631A8B605A43FF5BED8086072BA1E7CC2358BAECA134C825A7",
          "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
          "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F"}, ""},
        {"80 digits", bytes_of(std::string("1234567890") + "1234567890" + "1234567890" + "1234567890" +
                               "1234567890" + "1234567890" + "1234567890" + "1234567890"),
         {"", "57EDF4A22BE3C955AC49DA2E2107B67A", "50ABF5706A150990A08B2C5EA40FA0E585554732",
          "F371BC4A311F2B009EEF952DD83CA80E2B60026C8E935592D0F9C308453C813E",
          "B12932B0627D1C060942F5447764155655BD4DA0C9AFA6DD9B9EF53129AF1B8FB0195996D2DE9CA0DF9D821FFEE67026",
          "72EC1EF1124A45B047E8B7C75A932195135BB61DE24EC0D1914042246E0AEC3A"
          "2354E093D76F3048B456764346900CB130D2A4FD5DD16ABB5E30BCB850DEE843"}, ""},
        {"896 bits", bytes_of(k896Bits),
         {"", "03DD8807A93175FB062DFB55DC7D359C", "A49B2446A02C645BF419F995B67091253A04A259",
          "CF5B16A778AF8380036CE59E7B0492370B249B11E8F07A51AFAC45037AFEE9D1",
          "09330C33F71147E83D192FC782CD1B4753111B173B3B05D22FA08086E3B0F712FCC7C71A557E2DB966C3E9FA91746039",
          "8E959B75DAE313DA8CF4F72814FC143F8F7779C6EB9F7FA17299AEADB6889018"
          "501D289E4900F7E4331B99DEC4B5433AC7D329EEB6DD26545E96E55B874BE909"}, ""},
        {"a million a", std::vector<std::uint8_t>(1000000, 'a'),
         {"", "7707D6AE4E027C70EEA2A935C2296F21", "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F",
          "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0",
          "9D0E1809716474CB086E834E310A4A1CED149E9C00F248527972CEC5704C2A5B07B8B3DC38ECC4EBAE97DDD87F3D8985",
          "E718483D0CE769644E2E42C7BC15B4638E1F98B13B2044285632A803AFA973EB"
          "DE0FF244877EA60A4CB0432CE577C31BEB009C5C2C49AA2E4EADB217AD8CC09B"}, ""},
    };
    // A fixed seed makes the random message the same on every run, with 10,000 to 109,999 bytes.
    std::mt19937 random(1616);
    std::vector<std::uint8_t> bytes = pattern_bytes(10000 + random() % 100000, 1616);
    // md5_after_prefix stays empty here and is filled below.
    messages.push_back({"random", bytes, reference_digests_of(bytes), ""});
    // The prefixed messages' MD5s from one run of Python.
    const std::string dir = make_temp_dir();
    std::vector<std::string> paths;
    for (const KnownMessage& message : messages) {
        std::vector<std::uint8_t> joined = md5_prefix();
        joined.insert(joined.end(), message.bytes.begin(), message.bytes.end());
        // Files are named by their index, so the results line up with the messages.
        paths.push_back(dir + "/" + std::to_string(paths.size()));
        write_file(paths.back(), joined);
    }
    // One reference call serves every file. at() throws if fewer results come back than there are
    // messages.
    const std::vector<std::string> md5s = reference_md5s_of_files(paths);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        messages[i].md5_after_prefix = md5s.at(i);
        // Each file is removed, then the emptied directory, which std::remove can do on POSIX.
        std::remove(paths[i].c_str());
    }
    std::remove(dir.c_str());
    return messages;
}

const std::vector<KnownMessage>& known_messages() {
    // Built on first use and shared by every suite, so the reference runs happen once per process.
    static const std::vector<KnownMessage> messages = make_known_messages();
    return messages;
}

// A copy of the message three bytes off an aligned start.
struct Misaligned {
    // The copy starts three bytes past the vector's start, which new aligns for any fundamental
    // type, so it is off every 4- and 8-byte boundary.
    explicit Misaligned(const std::vector<std::uint8_t>& message) : storage(3 + message.size()) {
        std::copy(message.begin(), message.end(), storage.begin() + 3);
    }
    const std::uint8_t* data() const { return storage.data() + 3; }
    std::vector<std::uint8_t> storage;
};

// The chain of MD5 after md5_prefix(), where the second MD5 chain starts.
std::array<std::uint32_t, 4> md5_after_prefix_start() {
    // Starts from the standard MD5 chain and hashes the single prefix block.
    std::array<std::uint32_t, 4> chain = kMd5Start;
    md5_blocks_portable(chain.data(), md5_prefix().data(), 1);
    return chain;
}

// ---- MD5 + SHA-1 ------------------------------------------------------------

class JointMd5Sha1Kernels : public ::testing::TestWithParam<Kernel<JointMd5Sha1Blocks>> {};

TEST_P(JointMd5Sha1Kernels, MatchTheSeparateKernelsOnAnyBlocks) {
    for_every_case(64, [&](const std::uint8_t* data, std::size_t blocks, std::mt19937_64& random,
                           const std::string& label) {
        // Random starting chains keep the kernel from passing only when it starts at the standard
        // chain.
        auto md5 = random_chain<std::uint32_t, 4>(random);
        auto sha1 = random_chain<std::uint32_t, 5>(random);
        auto md5_expected = md5;
        auto sha1_expected = sha1;
        // The expected chains come from the portable single-chain kernels over the same blocks.
        md5_blocks_portable(md5_expected.data(), data, blocks);
        sha1_blocks_portable(sha1_expected.data(), data, blocks);
        // One call advances both chains over the same blocks; zero blocks must leave both
        // unchanged.
        GetParam().run(md5.data(), sha1.data(), data, blocks);
        EXPECT_EQ(md5, md5_expected) << label;
        EXPECT_EQ(sha1, sha1_expected) << label;
    });
}

TEST_P(JointMd5Sha1Kernels, GiveTheKnownAnswers) {
    for (const KnownMessage& message : known_messages()) {
        auto md5 = kMd5Start;
        auto sha1 = kSha1Start;
        // The Misaligned temporary lives until the end of this statement, so its pointer stays
        // valid for the run. Only whole blocks go to the kernel, and the portable finishers pad
        // and hash the rest.
        GetParam().run(md5.data(), sha1.data(), Misaligned(message.bytes).data(), whole_blocks(message.bytes, 64));
        EXPECT_EQ(finish_md5(md5, message.bytes), message.digests.md5) << message.label;
        EXPECT_EQ(finish_sha1(sha1, message.bytes), message.digests.sha1) << message.label;
    }
}

// One instance for each entry of joint_md5_sha1_kernels(), named from the kernel's name through
// test_name_of.
INSTANTIATE_TEST_SUITE_P(EveryKernel, JointMd5Sha1Kernels, ::testing::ValuesIn(joint_md5_sha1_kernels()),
                         [](const auto& info) { return test_name_of(info.param.name); });

// ---- MD5 + SHA-256 ----------------------------------------------------------

class JointMd5Sha256Kernels : public ::testing::TestWithParam<Kernel<JointMd5Sha256Blocks>> {};

TEST_P(JointMd5Sha256Kernels, MatchTheSeparateKernelsOnAnyBlocks) {
    for_every_case(64, [&](const std::uint8_t* data, std::size_t blocks, std::mt19937_64& random,
                           const std::string& label) {
        auto md5 = random_chain<std::uint32_t, 4>(random);
        auto sha256 = random_chain<std::uint32_t, 8>(random);
        auto md5_expected = md5;
        auto sha256_expected = sha256;
        md5_blocks_portable(md5_expected.data(), data, blocks);
        sha256_blocks_portable(sha256_expected.data(), data, blocks);
        // SHA-256 has eight chain words, against SHA-1's five, and the joint kernel must advance
        // both chains together.
        GetParam().run(md5.data(), sha256.data(), data, blocks);
        EXPECT_EQ(md5, md5_expected) << label;
        EXPECT_EQ(sha256, sha256_expected) << label;
    });
}

TEST_P(JointMd5Sha256Kernels, GiveTheKnownAnswers) {
    for (const KnownMessage& message : known_messages()) {
        auto md5 = kMd5Start;
        auto sha256 = kSha256Start;
        // The known answers again prove the kernel over misaligned blocks, with the padding left
        // to the portable kernels.
        GetParam().run(md5.data(), sha256.data(), Misaligned(message.bytes).data(), whole_blocks(message.bytes, 64));
        EXPECT_EQ(finish_md5(md5, message.bytes), message.digests.md5) << message.label;
        EXPECT_EQ(finish_sha256(sha256, message.bytes), message.digests.sha256) << message.label;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKernel, JointMd5Sha256Kernels, ::testing::ValuesIn(joint_md5_sha256_kernels()),
                         [](const auto& info) { return test_name_of(info.param.name); });

// ---- MD5 + SHA-1 + SHA-256 -------------------------------------------------

class JointMd5Sha1Sha256Kernels : public ::testing::TestWithParam<Kernel<JointMd5Sha1Sha256Blocks>> {};

TEST_P(JointMd5Sha1Sha256Kernels, MatchTheSeparateKernelsOnAnyBlocks) {
    for_every_case(64, [&](const std::uint8_t* data, std::size_t blocks, std::mt19937_64& random,
                           const std::string& label) {
        auto md5 = random_chain<std::uint32_t, 4>(random);
        auto sha1 = random_chain<std::uint32_t, 5>(random);
        auto sha256 = random_chain<std::uint32_t, 8>(random);
        auto md5_expected = md5;
        auto sha1_expected = sha1;
        auto sha256_expected = sha256;
        md5_blocks_portable(md5_expected.data(), data, blocks);
        sha1_blocks_portable(sha1_expected.data(), data, blocks);
        sha256_blocks_portable(sha256_expected.data(), data, blocks);
        // A single call advances all three chains over the same blocks.
        GetParam().run(md5.data(), sha1.data(), sha256.data(), data, blocks);
        EXPECT_EQ(md5, md5_expected) << label;
        EXPECT_EQ(sha1, sha1_expected) << label;
        EXPECT_EQ(sha256, sha256_expected) << label;
    });
}

TEST_P(JointMd5Sha1Sha256Kernels, GiveTheKnownAnswers) {
    for (const KnownMessage& message : known_messages()) {
        auto md5 = kMd5Start;
        auto sha1 = kSha1Start;
        auto sha256 = kSha256Start;
        // Each of the three chains is finished on its own, and each must give its published
        // digest.
        GetParam().run(md5.data(), sha1.data(), sha256.data(), Misaligned(message.bytes).data(),
                       whole_blocks(message.bytes, 64));
        EXPECT_EQ(finish_md5(md5, message.bytes), message.digests.md5) << message.label;
        EXPECT_EQ(finish_sha1(sha1, message.bytes), message.digests.sha1) << message.label;
        EXPECT_EQ(finish_sha256(sha256, message.bytes), message.digests.sha256) << message.label;
    }
}

// The suite runs once for each kernel in the three-chain list.
INSTANTIATE_TEST_SUITE_P(EveryKernel, JointMd5Sha1Sha256Kernels, ::testing::ValuesIn(joint_md5_sha1_sha256_kernels()),
                         [](const auto& info) { return test_name_of(info.param.name); });

// ---- two MD5 chains ---------------------------------------------------------

class JointMd5Md5Kernels : public ::testing::TestWithParam<Kernel<JointMd5Md5Blocks>> {};

TEST_P(JointMd5Md5Kernels, MatchTheSeparateKernelsOnAnyBlocks) {
    for_every_case(64, [&](const std::uint8_t* data, std::size_t blocks, std::mt19937_64& random,
                           const std::string& label) {
        auto first = random_chain<std::uint32_t, 4>(random);
        auto second = random_chain<std::uint32_t, 4>(random);
        auto first_expected = first;
        auto second_expected = second;
        md5_blocks_portable(first_expected.data(), data, blocks);
        md5_blocks_portable(second_expected.data(), data, blocks);
        // Both chains are MD5. The kernel must keep them apart even though their random starts
        // differ and their data is the same.
        GetParam().run(first.data(), second.data(), data, blocks);
        EXPECT_EQ(first, first_expected) << label;
        EXPECT_EQ(second, second_expected) << label;
    });
}

// The first chain starts at the message, as a segment's MD5 does; the
// second one block earlier, as the whole stream's MD5 does.
TEST_P(JointMd5Md5Kernels, GiveTheKnownAnswers) {
    for (const KnownMessage& message : known_messages()) {
        auto segment = kMd5Start;
        auto whole = md5_after_prefix_start();
        // segment starts at the standard chain and whole starts after the prefix block; both
        // advance over the same message blocks.
        GetParam().run(segment.data(), whole.data(), Misaligned(message.bytes).data(), whole_blocks(message.bytes, 64));
        EXPECT_EQ(finish_md5(segment, message.bytes), message.digests.md5) << message.label;
        // hashed_before of 64 makes the length field count the prefix block as well.
        EXPECT_EQ(finish_md5(whole, message.bytes, 64), message.md5_after_prefix) << message.label;
    }
}

// The suite runs once for each two-chain MD5 kernel.
INSTANTIATE_TEST_SUITE_P(EveryKernel, JointMd5Md5Kernels, ::testing::ValuesIn(joint_md5_md5_kernels()),
                         [](const auto& info) { return test_name_of(info.param.name); });

// ---- two MD5 chains + SHA-1 -------------------------------------------------

class JointMd5Md5Sha1Kernels : public ::testing::TestWithParam<Kernel<JointMd5Md5Sha1Blocks>> {};

TEST_P(JointMd5Md5Sha1Kernels, MatchTheSeparateKernelsOnAnyBlocks) {
    for_every_case(64, [&](const std::uint8_t* data, std::size_t blocks, std::mt19937_64& random,
                           const std::string& label) {
        auto first = random_chain<std::uint32_t, 4>(random);
        auto second = random_chain<std::uint32_t, 4>(random);
        auto sha1 = random_chain<std::uint32_t, 5>(random);
        auto first_expected = first;
        auto second_expected = second;
        auto sha1_expected = sha1;
        md5_blocks_portable(first_expected.data(), data, blocks);
        md5_blocks_portable(second_expected.data(), data, blocks);
        sha1_blocks_portable(sha1_expected.data(), data, blocks);
        // The two MD5 chains and SHA-1 advance together in a single call.
        GetParam().run(first.data(), second.data(), sha1.data(), data, blocks);
        EXPECT_EQ(first, first_expected) << label;
        EXPECT_EQ(second, second_expected) << label;
        EXPECT_EQ(sha1, sha1_expected) << label;
    });
}

TEST_P(JointMd5Md5Sha1Kernels, GiveTheKnownAnswers) {
    for (const KnownMessage& message : known_messages()) {
        auto segment = kMd5Start;
        auto whole = md5_after_prefix_start();
        auto sha1 = kSha1Start;
        GetParam().run(segment.data(), whole.data(), sha1.data(), Misaligned(message.bytes).data(),
                       whole_blocks(message.bytes, 64));
        EXPECT_EQ(finish_md5(segment, message.bytes), message.digests.md5) << message.label;
        // The second MD5 chain must match the reference MD5 of the prefix followed by the message.
        EXPECT_EQ(finish_md5(whole, message.bytes, 64), message.md5_after_prefix) << message.label;
        EXPECT_EQ(finish_sha1(sha1, message.bytes), message.digests.sha1) << message.label;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKernel, JointMd5Md5Sha1Kernels, ::testing::ValuesIn(joint_md5_md5_sha1_kernels()),
                         [](const auto& info) { return test_name_of(info.param.name); });

// ---- SHA-384 + SHA-512 ------------------------------------------------------

class JointSha384Sha512Kernels : public ::testing::TestWithParam<Kernel<JointSha384Sha512Blocks>> {};

TEST_P(JointSha384Sha512Kernels, MatchTheSeparateKernelsOnAnyBlocks) {
    for_every_case(128, [&](const std::uint8_t* data, std::size_t blocks, std::mt19937_64& random,
                            const std::string& label) {
        auto sha384 = random_chain<std::uint64_t, 8>(random);
        auto sha512 = random_chain<std::uint64_t, 8>(random);
        auto sha384_expected = sha384;
        auto sha512_expected = sha512;
        // SHA-384's chain also runs through the SHA-512 portable kernel, because only its starting
        // words differ.
        sha512_blocks_portable(sha384_expected.data(), data, blocks);
        sha512_blocks_portable(sha512_expected.data(), data, blocks);
        GetParam().run(sha384.data(), sha512.data(), data, blocks);
        EXPECT_EQ(sha384, sha384_expected) << label;
        EXPECT_EQ(sha512, sha512_expected) << label;
    });
}

// Both digests pad alike, so the kernel runs the padding too.
TEST_P(JointSha384Sha512Kernels, GiveTheKnownAnswers) {
    for (const KnownMessage& message : known_messages()) {
        auto sha384 = kSha384Start;
        auto sha512 = kSha512Start;
        // Only whole 128-byte blocks go in first.
        GetParam().run(sha384.data(), sha512.data(), Misaligned(message.bytes).data(),
                       whole_blocks(message.bytes, 128));
        const std::vector<std::uint8_t> tail = sha384_sha512_tail(message.bytes);
        // Both chains pad alike, so the joint kernel itself takes the one or two tail blocks.
        GetParam().run(sha384.data(), sha512.data(), tail.data(), tail.size() / 128);
        // SHA-384 keeps only the first six of its eight words.
        EXPECT_EQ(hex_of(sha384.data(), 6, true), message.digests.sha384) << message.label;
        EXPECT_EQ(hex_of(sha512.data(), 8, true), message.digests.sha512) << message.label;
    }
}

// The suite runs once for each SHA-384/SHA-512 kernel.
INSTANTIATE_TEST_SUITE_P(EveryKernel, JointSha384Sha512Kernels, ::testing::ValuesIn(joint_sha384_sha512_kernels()),
                         [](const auto& info) { return test_name_of(info.param.name); });

}  // namespace
