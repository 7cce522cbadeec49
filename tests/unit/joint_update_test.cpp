// Several digests of one stream fed together (digest/joint_update.h). Fed
// whole, byte by byte, at block-sized and random splits and misaligned,
// with the portable kernels, the accelerated ones and those between, every
// joint update must give each digest Python's digest of the message; two
// MD5 streams out of step by any offset must each still get their own.
#include "digest/joint_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "digest/text.h"
#include "tests/support/reference.h"
#include "tests/unit/engine_testing.h"

namespace {

// Kernel sets by level: every slot takes its list's first kernel (the
// portable ones), its second, or its last (the ones the dispatch picks on
// this CPU); a list shorter than the level gives its last.
struct KernelSet {
    std::string name;
    DigestKernels kernels;
};

template <class Fn>
Kernel<Fn> at_level(std::span<const Kernel<Fn>> kernels, std::size_t level) {
    return kernels[std::min(level, kernels.size() - 1)];
}

DigestKernels kernels_at_level(std::size_t level) {
    return DigestKernels{at_level(md5_kernels(), level),        at_level(sha1_kernels(), level),
                         at_level(sha256_kernels(), level),     at_level(sha512_kernels(), level),
                         at_level(crc32_kernels(), level),      at_level(joint_md5_sha1_kernels(), level),
                         at_level(joint_md5_sha256_kernels(), level), at_level(joint_md5_sha1_sha256_kernels(), level),
                         at_level(joint_md5_md5_kernels(), level),
                         at_level(joint_md5_md5_sha1_kernels(), level), at_level(joint_sha384_sha512_kernels(), level),
                         at_level(paired_md5_sha1_kernels(), level),   at_level(md5_lanes_kernels(), level)};
}

std::vector<KernelSet> kernel_sets() {
    return {{"portable", kernels_at_level(0)}, {"second", kernels_at_level(1)}, {"fastest", kernels_at_level(99)}};
}

void PrintTo(const KernelSet& set, std::ostream* out) { *out << set.name; }

// Every state a joint update can feed, started for one stream.
struct States {
    Md5State md5, md5_second;
    Sha1State sha1;
    Sha256State sha256;
    Sha512State sha384, sha512;

    States() {
        md5_init(md5);
        md5_init(md5_second);
        sha1_init(sha1);
        sha256_reset(sha256);
        sha384_reset(sha384);
        sha512_reset(sha512);
    }
};

std::string md5_of(Md5State& state) {
    md5_final(state);
    return md5_text(state).data();
}

std::string sha1_of(Sha1State& state) {
    Sha1DigestBytes digest;
    sha1_final(digest.data(), state);
    return hex_text(digest).data();
}

template <class State>
std::string sha2_of(State& state, void (*text_of)(State&, char*)) {
    char text[129];
    text_of(state, text);
    return text;
}

// One joint update and the digests it feeds.
struct JointUpdate {
    const char* name;
    void (*update)(States&, const std::uint8_t*, std::size_t);
    bool md5, md5_second, sha1, sha256, sha384_sha512;
};

const JointUpdate kJointUpdates[] = {
    {"md5+sha1", [](States& s, const std::uint8_t* p, std::size_t n) { joint_md5_sha1_update(s.md5, s.sha1, p, n); },
     true, false, true, false, false},
    {"md5+sha256",
     [](States& s, const std::uint8_t* p, std::size_t n) { joint_md5_sha256_update(s.md5, s.sha256, p, n); }, true,
     false, false, true, false},
    {"md5+sha1+sha256",
     [](States& s, const std::uint8_t* p, std::size_t n) {
         joint_md5_sha1_sha256_update(s.md5, s.sha1, s.sha256, p, n);
     },
     true, false, true, true, false},
    {"md5+md5",
     [](States& s, const std::uint8_t* p, std::size_t n) { joint_md5_md5_update(s.md5, s.md5_second, p, n); }, true,
     true, false, false, false},
    {"md5+md5+sha1",
     [](States& s, const std::uint8_t* p, std::size_t n) {
         joint_md5_md5_sha1_update(s.md5, s.md5_second, s.sha1, p, n);
     },
     true, true, true, false, false},
    {"sha384+sha512",
     [](States& s, const std::uint8_t* p, std::size_t n) { joint_sha384_sha512_update(s.sha384, s.sha512, p, n); },
     false, false, false, false, true},
};

// The digests a joint update feeds; "" for the others.
struct Fed {
    std::string md5, md5_second, sha1, sha256, sha384, sha512;
    bool operator==(const Fed&) const = default;
};

void PrintTo(const Fed& d, std::ostream* out) {
    *out << "{md5 " << d.md5 << ", second md5 " << d.md5_second << ", sha1 " << d.sha1 << ", sha256 " << d.sha256
         << ", sha384 " << d.sha384 << ", sha512 " << d.sha512 << "}";
}

Fed digests_fed_by(const JointUpdate& joint, States& states) {
    Fed got;
    if (joint.md5) got.md5 = md5_of(states.md5);
    if (joint.md5_second) got.md5_second = md5_of(states.md5_second);
    if (joint.sha1) got.sha1 = sha1_of(states.sha1);
    if (joint.sha256) got.sha256 = sha2_of(states.sha256, sha256_text);
    if (joint.sha384_sha512) {
        got.sha384 = sha2_of(states.sha384, sha384_text);
        got.sha512 = sha2_of(states.sha512, sha512_text);
    }
    return got;
}

Fed expected_for(const JointUpdate& joint, const ReferenceDigests& all) {
    Fed fed;
    if (joint.md5) fed.md5 = all.md5;
    if (joint.md5_second) fed.md5_second = all.md5;
    if (joint.sha1) fed.sha1 = all.sha1;
    if (joint.sha256) fed.sha256 = all.sha256;
    if (joint.sha384_sha512) {
        fed.sha384 = all.sha384;
        fed.sha512 = all.sha512;
    }
    return fed;
}

// Lengths around both block sizes and one long random one; each message's
// digests from one run of Python.
struct Message {
    std::vector<std::uint8_t> bytes;
    ReferenceDigests digests;
};

const std::vector<Message>& messages() {
    static const std::vector<Message> made = [] {
        std::mt19937 random(1616);
        std::vector<std::vector<std::uint8_t>> inputs;
        for (std::size_t length : {std::size_t{0}, std::size_t{55}, std::size_t{64}, std::size_t{65},
                                   std::size_t{111}, std::size_t{128}, std::size_t{129},
                                   std::size_t{70000 + random() % 70000}}) {
            inputs.push_back(pattern_bytes(length, static_cast<std::uint32_t>(length) + 16));
        }
        const std::vector<ReferenceDigests> digests = reference_digests_of_each(inputs);
        std::vector<Message> list;
        for (std::size_t i = 0; i < inputs.size(); ++i) list.push_back({inputs[i], digests[i]});
        return list;
    }();
    return made;
}

// A stream and the parts of it that start `offset` bytes in, for the MD5
// of a segment that starts there; their digests from one run of Python.
constexpr std::size_t kSegmentOffsets[] = {1, 63, 64, 65, 200, 4096};

struct SteppedStream {
    std::vector<std::uint8_t> bytes;
    ReferenceDigests whole;
    std::vector<std::string> segment_md5s;  // one per offset
};

const SteppedStream& stepped_stream() {
    static const SteppedStream made = [] {
        SteppedStream stream{pattern_bytes(5000, 77), {}, {}};
        std::vector<std::vector<std::uint8_t>> inputs{stream.bytes};
        for (std::size_t offset : kSegmentOffsets) {
            inputs.emplace_back(stream.bytes.begin() + static_cast<std::ptrdiff_t>(offset), stream.bytes.end());
        }
        const std::vector<ReferenceDigests> digests = reference_digests_of_each(inputs);
        stream.whole = digests[0];
        for (std::size_t i = 1; i < digests.size(); ++i) stream.segment_md5s.push_back(digests[i].md5);
        return stream;
    }();
    return made;
}

class JointUpdates : public ::testing::TestWithParam<KernelSet> {
protected:
    ScopedKernels pinned_{GetParam().kernels};
};

TEST_P(JointUpdates, GiveEachDigestHoweverTheBytesArrive) {
    for (const Message& message : messages()) {
        for (const FeedingPlan& plan : feeding_plans(message.bytes.size())) {
            for (const JointUpdate& joint : kJointUpdates) {
                States states;
                feed(message.bytes, plan, [&](const std::uint8_t* p, std::size_t n) { joint.update(states, p, n); });
                EXPECT_EQ(digests_fed_by(joint, states), expected_for(joint, message.digests))
                    << joint.name << ", " << message.bytes.size() << " bytes, " << plan.label;
            }
        }
    }
}

// A segment's MD5 that starts `offset` bytes into the whole stream: its
// blocks line up with the whole stream's only when the offset is a
// multiple of 64. Either way each MD5 (and SHA-1) is that of its own bytes.
TEST_P(JointUpdates, TwoMd5StreamsOutOfStepKeepTheirOwnBlocks) {
    const SteppedStream& stream = stepped_stream();
    for (std::size_t k = 0; k < std::size(kSegmentOffsets); ++k) {
        const std::size_t offset = kSegmentOffsets[k];
        const std::vector<std::uint8_t> segment(stream.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                                stream.bytes.end());
        for (bool with_sha1 : {false, true}) {
            States states;
            joint_md5_sha1_update(states.md5, states.sha1, stream.bytes.data(), offset);
            feed(segment, {"random split", random_pieces(segment.size(), 9), 0},
                 [&](const std::uint8_t* p, std::size_t n) {
                     if (with_sha1) {
                         joint_md5_md5_sha1_update(states.md5, states.md5_second, states.sha1, p, n);
                     } else {
                         joint_md5_md5_update(states.md5, states.md5_second, p, n);
                         sha1_update(states.sha1, p, n);
                     }
                 });
            const std::string label = "offset " + std::to_string(offset) + (with_sha1 ? " with SHA-1" : "");
            EXPECT_EQ(md5_of(states.md5), stream.whole.md5) << label;
            EXPECT_EQ(md5_of(states.md5_second), stream.segment_md5s[k]) << label;
            EXPECT_EQ(sha1_of(states.sha1), stream.whole.sha1) << label;
        }
    }
}

// Two files hashed side by side, each with its own MD5 and SHA-1: fed the
// same lengths together as far as the shorter goes (in random pieces, or
// in 64 KiB chunks as the workers read them), one of them started a few
// bytes ahead (its blocks then lie elsewhere), then the longer one's rest
// alone. Each gets the digests of its own bytes.
TEST_P(JointUpdates, TwoStreamsPairedKeepTheirOwnDigests) {
    static const Message other = [] {
        std::vector<std::uint8_t> bytes = pattern_bytes(150001, 99);
        return Message{bytes, reference_digests_of(bytes)};
    }();
    std::vector<const Message*> list{&other};
    for (const Message& message : messages()) list.push_back(&message);
    for (const Message* b : list) {
        for (std::size_t ahead : {std::size_t{0}, std::size_t{10}, std::size_t{64}}) {
            for (bool chunks : {false, true}) {
                const Message& a = other;
                States sa, sb;
                joint_md5_sha1_update(sa.md5, sa.sha1, a.bytes.data(), ahead);
                const std::size_t together = std::min(a.bytes.size() - ahead, b->bytes.size());
                std::vector<std::size_t> pieces = random_pieces(together, 5);
                if (chunks) {
                    pieces.assign(together / 65536, 65536);
                    pieces.push_back(together % 65536);
                }
                std::size_t at = 0;
                for (std::size_t piece : pieces) {
                    paired_md5_sha1_update(sa.md5, sa.sha1, a.bytes.data() + ahead + at, sb.md5, sb.sha1,
                                           b->bytes.data() + at, piece);
                    at += piece;
                }
                ASSERT_EQ(at, together);
                joint_md5_sha1_update(sa.md5, sa.sha1, a.bytes.data() + ahead + at, a.bytes.size() - ahead - at);
                joint_md5_sha1_update(sb.md5, sb.sha1, b->bytes.data() + at, b->bytes.size() - at);
                const std::string label = "with " + std::to_string(b->bytes.size()) + " bytes, " +
                                          std::to_string(ahead) + " ahead" + (chunks ? ", 64 KiB chunks" : "");
                EXPECT_EQ(md5_of(sa.md5), a.digests.md5) << label;
                EXPECT_EQ(sha1_of(sa.sha1), a.digests.sha1) << label;
                EXPECT_EQ(md5_of(sb.md5), b->digests.md5) << label;
                EXPECT_EQ(sha1_of(sb.sha1), b->digests.sha1) << label;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KernelLevels, JointUpdates, ::testing::ValuesIn(kernel_sets()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
