// The thread plan: which engines, single or joint, feed a stream's digests
// for a number of threads, from the kernels' costs. Costs are set here, so
// that the plans do not depend on the CPU the tests run on.
#include "stream/engine_plan.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "jobs/run_settings.h"

namespace {

using E = Engine;
// The engines of one digest each, and the SHA-2 bits of the command line.
constexpr Engine kCrc = engine_of(HashAlgorithm::kCrc32), kWholeMd5 = engine_of(HashAlgorithm::kMd5),
                 kSha1 = engine_of(HashAlgorithm::kSha1), kSha256 = engine_of(HashAlgorithm::kSha256),
                 kSha384 = engine_of(HashAlgorithm::kSha384), kSha512 = engine_of(HashAlgorithm::kSha512);
constexpr std::uint32_t kSha256Bit = sha2_bit(HashAlgorithm::kSha256), kSha384Bit = sha2_bit(HashAlgorithm::kSha384),
                        kSha512Bit = sha2_bit(HashAlgorithm::kSha512);
constexpr std::uint32_t kAllSha2 = kSha256Bit | kSha384Bit | kSha512Bit;

// The dispatched kernels with the given costs (per byte, MD5 = 1).
struct Costs {
    double md5, sha1, sha256, sha512, crc32, joint_md5_sha1, joint_md5_sha256, joint_md5_sha1_sha256, joint_md5_md5,
        joint_md5_md5_sha1, joint_sha384_sha512;
    double md5_lanes = 1.0;  // per byte of all sixteen lanes
};

DigestKernels kernels_costing(const Costs& c) {
    DigestKernels k = digest_kernels();
    k.md5.cost = c.md5;
    k.sha1.cost = c.sha1;
    k.sha256.cost = c.sha256;
    k.sha512.cost = c.sha512;
    k.crc32.cost = c.crc32;
    k.joint_md5_sha1.cost = c.joint_md5_sha1;
    k.joint_md5_sha256.cost = c.joint_md5_sha256;
    k.joint_md5_sha1_sha256.cost = c.joint_md5_sha1_sha256;
    k.joint_md5_md5.cost = c.joint_md5_md5;
    k.joint_md5_md5_sha1.cost = c.joint_md5_md5_sha1;
    k.joint_sha384_sha512.cost = c.joint_sha384_sha512;
    k.md5_lanes.cost = c.md5_lanes;
    return k;
}

// A CPU with the SHA extensions and AVX-512, and one with the portable
// kernels only (the figures of the engine benchmark, rounded).
const Costs kShaNi{1.0, 0.42, 0.44, 0.77, 0.016, 1.0, 1.0, 1.03, 1.05, 1.15, 1.15};
// The SHA extensions with MD5 in the lanes of AVX-512 registers.
const Costs kShaNiLanes{1.0, 0.42, 0.44, 0.77, 0.016, 1.0, 1.0, 1.03, 1.05, 1.15, 1.15, 0.16};
const Costs kPortable{1.0, 1.42, 2.58, 1.6, 0.16, 1.32, 2.32, 3.9, 1.05, 1.72, 2.56};

TEST(EnginePlan, PicksTheJointEnginesThatFinishSoonestAndSpendLeast) {
    const DigestChoice md5_sha1{}, merge{false, 0, true}, all_six{true, kAllSha2, false},
        merge_all_six{true, kAllSha2, true}, merge_windows{false, 0, true, true};
    const struct {
        const char* label;
        Costs costs;
        DigestChoice choice;
        unsigned threads;
        std::vector<Engine> engines;
    } cases[] = {
        // MD5 and SHA-1 together cost what MD5 alone does: one pass everywhere.
        {"MD5+SHA-1, 1 thread", kShaNi, md5_sha1, 1, {E::kJointMd5Sha1}},
        {"MD5+SHA-1, 2 threads", kShaNi, md5_sha1, 2, {E::kJointMd5Sha1}},
        {"MD5+SHA-1, portable, 2 threads", kPortable, md5_sha1, 2, {E::kJointMd5Sha1}},
        // Merge: both MD5s in one pass; SHA-1 beside them only on one thread.
        {"merge, 1 thread", kShaNi, merge, 1, {E::kJointMd5Md5Sha1}},
        {"merge, 2 threads", kShaNi, merge, 2, {E::kJointMd5Md5, kSha1}},
        // Portable SHA-1 is slower than MD5: it keeps the whole-stream MD5.
        {"merge, portable, 2 threads", kPortable, merge, 2, {E::kJointMd5Sha1, E::kSegmentMd5}},
        // The windows' MD5 joins SHA-1 as the stream's MD5 does: a log's
        // windows cost no more wall time than the segment MD5 already takes.
        {"merge with windows, 1 thread", kShaNi, merge_windows, 1, {E::kJointMd5Md5, E::kJointWindowSha1}},
        {"merge with windows, 2 threads", kShaNi, merge_windows, 2, {E::kJointMd5Md5, E::kJointWindowSha1}},
        {"merge with windows, portable, 2 threads", kPortable, merge_windows, 2,
         {E::kJointMd5Md5, E::kJointWindowSha1}},
        // Windows in vector lanes cost a fraction of a chain: beside SHA-1
        // on two threads (as an engine of their own would cost the same,
        // and takes one more lane), and on one thread SHA-1 goes back into
        // the pass of the two MD5s.
        {"merge with windows in lanes, 2 threads", kShaNiLanes, merge_windows, 2,
         {E::kJointMd5Md5, E::kJointWindowSha1}},
        {"merge with windows in lanes, 1 thread", kShaNiLanes, merge_windows, 1,
         {E::kJointMd5Md5Sha1, E::kWindow}},
        // Both SHA-1 and SHA-256 in MD5's pass; SHA-384 and SHA-512 from
        // one schedule.
        {"all six, 1 thread", kShaNi, all_six, 1, {kCrc, E::kJointMd5Sha1Sha256, E::kJointSha384Sha512}},
        {"all six, 2 threads", kShaNi, all_six, 2, {kCrc, E::kJointMd5Sha1Sha256, E::kJointSha384Sha512}},
        // Enough threads for every engine: SHA-384 and SHA-512 on lanes of
        // their own; the three-chain pass takes little longer than MD5 alone
        // and spends far less than MD5 + SHA-256 and SHA-1 on two lanes.
        {"all six, 8 threads", kShaNi, all_six, 8, {kCrc, E::kJointMd5Sha1Sha256, kSha384, kSha512}},
        {"merge, all six, 2 threads", kShaNi, merge_all_six, 2,
         {kCrc, E::kJointMd5Md5Sha1, kSha256, E::kJointSha384Sha512}},
        {"all six, portable, 1 thread", kPortable, all_six, 1,
         {kCrc, E::kJointMd5Sha256, kSha1, E::kJointSha384Sha512}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plan_engines(c.choice, c.threads, kernels_costing(c.costs)), c.engines) << c.label;
    }
}

// Whatever the costs, every chosen digest is fed by exactly one engine and
// no other digest by any.
TEST(EnginePlan, FeedsEveryChosenDigestOnce) {
    const Engine singles[] = {kCrc, kWholeMd5, E::kSegmentMd5, E::kWindow, kSha1, kSha256, kSha384, kSha512};
    for (const Costs& costs : {kShaNi, kPortable}) {
        for (std::uint32_t sha2 = 0; sha2 <= kAllSha2; sha2 += kSha256Bit) {
            for (bool crc : {false, true}) {
                // Per-file, merge, and merge against a log's windows.
                for (int mode = 0; mode < 3; ++mode) {
                    const bool segments = mode > 0, windows = mode == 2;
                    const DigestChoice choice{crc, sha2, segments, windows};
                    for (unsigned threads : {0u, 1u, 2u, 3u, 16u}) {
                        const std::vector<Engine> plan = plan_engines(choice, threads, kernels_costing(costs));
                        for (Engine digest : singles) {
                            const bool chosen = digest == kWholeMd5 || digest == kSha1 ||
                                                (digest == kCrc && crc) || (digest == E::kSegmentMd5 && segments) ||
                                                (digest == E::kWindow && windows) ||
                                                (digest == kSha256 && (sha2 & kSha256Bit)) ||
                                                (digest == kSha384 && (sha2 & kSha384Bit)) ||
                                                (digest == kSha512 && (sha2 & kSha512Bit));
                            int feeders = 0;
                            for (Engine engine : plan) feeders += engine_feeds(engine, digest);
                            EXPECT_EQ(feeders, chosen ? 1 : 0) << "digest " << static_cast<int>(digest) << ", sha2 "
                                                               << sha2 << ", crc " << crc << ", mode " << mode
                                                               << ", " << threads << " threads";
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
