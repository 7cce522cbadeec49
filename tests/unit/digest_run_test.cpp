// The digests of one stream, owned by one object: merge mode's segment MD5
// beside the whole stream's, whichever engines (single or joint) feed them.
#include "stream/digest_run.h"

#include <gtest/gtest.h>

#include "jobs/run_settings.h"
#include "tests/support/reference.h"

namespace {

using enum HashAlgorithm;

// The segments of one stream: the second starts on a 64-byte boundary of
// the whole stream (its MD5 runs beside the whole stream's), the third off
// one (the two MD5s go one by one), the fourth on one again.
std::vector<std::vector<std::uint8_t>> segments_for_test() {
    return {pattern_bytes(131072, 1), pattern_bytes(100001, 2), pattern_bytes(95, 3), pattern_bytes(5000, 4)};
}

// Every plan, for one to many threads, feeds the same states: each
// segment's MD5 and every whole-stream digest against Python's, fed in
// uneven chunks through the plan's engines one after the other; each
// stream after the first owes nothing to the one before.
TEST(DigestRun, EveryThreadPlanGivesTheSameDigests) {
    const std::vector<std::vector<std::uint8_t>> segments = segments_for_test();
    std::vector<std::uint8_t> joined;
    for (const auto& segment : segments) joined.insert(joined.end(), segment.begin(), segment.end());
    std::vector<std::vector<std::uint8_t>> inputs = segments;
    inputs.push_back(joined);
    const std::vector<ReferenceDigests> expected = reference_digests_of_each(inputs);

    DigestRun run(DigestChoice{true, sha2_bit(kSha256) | sha2_bit(kSha384) | sha2_bit(kSha512), true});
    for (unsigned threads : {1u, 2u, 8u}) {
        const std::vector<Engine> engines = run.engines_for(threads);
        SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(engines.size()) + " engines");
        std::vector<std::string> segment_md5s;
        for (const auto& segment : segments) {
            for (std::size_t at = 0; at < segment.size(); at += 65533) {
                auto length = static_cast<std::uint32_t>(std::min<std::size_t>(65533, segment.size() - at));
                for (Engine engine : engines) run.feed(engine, segment.data() + at, length);
            }
            segment_md5s.push_back(run.finish_segment().data());
        }
        DigestTexts texts = run.finish();
        run.start();
        const ReferenceDigests& whole = expected.back();
        EXPECT_EQ(texts[kCrc32], whole.crc32);
        EXPECT_EQ(texts[kMd5], whole.md5);
        EXPECT_EQ(texts[kSha1], whole.sha1);
        EXPECT_EQ(texts[kSha256], whole.sha256);
        EXPECT_EQ(texts[kSha384], whole.sha384);
        EXPECT_EQ(texts[kSha512], whole.sha512);
        for (std::size_t i = 0; i < segments.size(); ++i) EXPECT_EQ(segment_md5s[i], expected[i].md5) << "segment " << i;
    }
}

// The plain loop (add) and the threads' engines may take turns on one
// stream: the first chunks go through one list, the rest through another.
TEST(DigestRun, PlainLoopAndThreadPlanTakeTurns) {
    const std::vector<std::uint8_t> data = pattern_bytes(300007, 5);
    const ReferenceDigests expected = reference_digests_of(data);
    DigestRun run(DigestChoice{false, sha2_bit(kSha256), true});
    run.add(data.data(), 1000);
    for (Engine engine : run.engines_for(2)) run.feed(engine, data.data() + 1000, 200000);
    run.add(data.data() + 201000, static_cast<std::uint32_t>(data.size() - 201000));
    EXPECT_EQ(run.finish_segment().data(), expected.md5);
    DigestTexts texts = run.finish();
    EXPECT_EQ(texts[kMd5], expected.md5);
    EXPECT_EQ(texts[kSha1], expected.sha1);
    EXPECT_EQ(texts[kSha256], expected.sha256);
}

TEST(DigestRun, EnginesNotChosenGiveNoText) {
    DigestRun run(DigestChoice{});
    DigestTexts texts = run.finish();
    EXPECT_EQ(texts[kMd5], "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(texts[kSha1], "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    EXPECT_EQ(texts[kCrc32] + texts[kSha256] + texts[kSha384] + texts[kSha512], "");
}

}  // namespace
