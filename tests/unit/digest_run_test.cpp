// The digests of one stream, owned by one object: the engines a choice runs,
// in feeding order, and merge mode's segment MD5 beside the whole stream's.
#include "jobs/digest_run.h"

#include <gtest/gtest.h>

#include "jobs/run_settings.h"
#include "tests/support/reference.h"

namespace {

TEST(DigestRun, RunsTheChosenEnginesInFeedingOrder) {
    using E = Engine;
    const struct {
        DigestChoice choice;
        std::vector<Engine> engines;
    } cases[] = {
        {{}, {E::kWholeMd5, E::kSha1}},
        {{true, 0, false}, {E::kCrc, E::kWholeMd5, E::kSha1}},
        {{false, kSha512Bit | kSha256Bit, true}, {E::kWholeMd5, E::kSegmentMd5, E::kSha1, E::kSha256, E::kSha512}},
        {{true, kSha256Bit | kSha384Bit | kSha512Bit, true},
         {E::kCrc, E::kWholeMd5, E::kSegmentMd5, E::kSha1, E::kSha256, E::kSha384, E::kSha512}},
    };
    for (const auto& c : cases) EXPECT_EQ(DigestRun(c.choice).engines(), c.engines);
}

// Two segments of awkward lengths in uneven chunks: each segment's MD5 and
// every whole-stream digest against Python's, then a second stream that owes
// nothing to the first.
TEST(DigestRun, SegmentAndWholeStreamDigestsSideBySide) {
    const std::vector<std::uint8_t> first = pattern_bytes(100001, 1);
    const std::vector<std::uint8_t> second = pattern_bytes(777, 2);
    std::vector<std::uint8_t> joined = first;
    joined.insert(joined.end(), second.begin(), second.end());

    DigestRun run(DigestChoice{true, kSha256Bit | kSha384Bit | kSha512Bit, true});
    std::vector<std::string> segment_md5s;
    for (const auto* segment : {&first, &second}) {
        for (std::size_t at = 0; at < segment->size(); at += 65533) {
            auto length = static_cast<std::uint32_t>(std::min<std::size_t>(65533, segment->size() - at));
            run.add(segment->data() + at, length);
        }
        segment_md5s.push_back(run.finish_segment().data());
    }
    DigestTexts texts = run.finish();
    ReferenceDigests expected = reference_digests_of(joined);
    EXPECT_EQ(texts.crc, expected.crc32);
    EXPECT_EQ(texts.md5, expected.md5);
    EXPECT_EQ(texts.sha1, expected.sha1);
    EXPECT_EQ(texts.sha256, expected.sha256);
    EXPECT_EQ(texts.sha384, expected.sha384);
    EXPECT_EQ(texts.sha512, expected.sha512);
    EXPECT_EQ(segment_md5s, (std::vector<std::string>{reference_digest("md5", first), reference_digest("md5", second)}));

    run.start();
    run.add(second.data(), static_cast<std::uint32_t>(second.size()));
    EXPECT_EQ(run.finish().sha512, reference_digest("sha512", second));
}

TEST(DigestRun, EnginesNotChosenGiveNoText) {
    DigestRun run(DigestChoice{});
    DigestTexts texts = run.finish();
    EXPECT_EQ(texts.md5, "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(texts.sha1, "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    EXPECT_EQ(texts.crc + texts.sha256 + texts.sha384 + texts.sha512, "");
}

}  // namespace
