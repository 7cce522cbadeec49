// The pipeline on its own: chunks of awkward lengths, every engine, one to
// several workers. Each engine must see every chunk once and in order, so
// every digest must be python's digest of the whole stream, and the segment
// MD5 that of each segment, however the threads interleave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

#include "stream/pipeline.h"
#include "jobs/run_settings.h"
#include "tests/support/reference.h"

namespace {

using enum HashAlgorithm;

constexpr std::uint32_t kAllSha2 = sha2_bit(kSha256) | sha2_bit(kSha384) | sha2_bit(kSha512);

// Chunk lengths around the block sizes and the chunk size, shuffled.
std::vector<std::uint32_t> awkward_lengths(std::uint32_t seed) {
    std::vector<std::uint32_t> lengths = {1,   55,  56,  63,  64,    65,    111,   112,   127,  128,
                                          129, 3,   4096, 65535, 65536, 65536, 30000, 77,  65536, 2};
    std::shuffle(lengths.begin(), lengths.end(), std::mt19937(seed));
    return lengths;
}

struct StreamDigests {
    DigestTexts whole;
    std::vector<std::string> segment_md5s;
};

// Runs `data` through a pipeline of `threads` workers in chunks of
// `lengths` (repeated as needed); a segment ends after every
// `chunks_per_segment` chunks, while the other engines run on.
StreamDigests hash_through_pipeline(const std::vector<std::uint8_t>& data, const std::vector<std::uint32_t>& lengths,
                                    unsigned threads, std::size_t chunks_per_segment) {
    DigestRun run(DigestChoice{true, kAllSha2, true});
    StreamDigests digests;
    {
        EnginePipeline pipeline(run, run.engines(), threads);
        EXPECT_TRUE(pipeline.running());
        std::size_t offset = 0;
        for (std::size_t chunk = 0; offset < data.size(); ++chunk) {
            auto length = static_cast<std::uint32_t>(
                std::min<std::size_t>(lengths[chunk % lengths.size()], data.size() - offset));
            std::uint8_t* buffer = pipeline.next_buffer();
            std::memcpy(buffer, data.data() + offset, length);
            pipeline.publish(buffer, length);
            offset += length;
            if ((chunk + 1) % chunks_per_segment == 0 || offset == data.size()) {
                pipeline.wait_for(Engine::kSegmentMd5);
                digests.segment_md5s.push_back(run.finish_segment().data());
            }
        }
        pipeline.wait_for_all();
    }
    digests.whole = run.finish();
    return digests;
}

// The segments the hashing above cuts `data` into.
std::vector<std::vector<std::uint8_t>> segments_of(const std::vector<std::uint8_t>& data,
                                                   const std::vector<std::uint32_t>& lengths,
                                                   std::size_t chunks_per_segment) {
    std::vector<std::vector<std::uint8_t>> segments(1);
    std::size_t offset = 0;
    for (std::size_t chunk = 0; offset < data.size(); ++chunk) {
        std::size_t length = std::min<std::size_t>(lengths[chunk % lengths.size()], data.size() - offset);
        segments.back().insert(segments.back().end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
                               data.begin() + static_cast<std::ptrdiff_t>(offset + length));
        offset += length;
        if ((chunk + 1) % chunks_per_segment == 0 && offset < data.size()) segments.emplace_back();
    }
    return segments;
}

TEST(EnginePipeline, EveryEngineTakesEveryChunkInStreamOrder) {
    const std::vector<std::uint8_t> data = pattern_bytes(1'300'000, 21);
    const std::vector<std::uint32_t> lengths = awkward_lengths(5);
    const std::size_t chunks_per_segment = 7;
    ReferenceDigests whole = reference_digests_of(data);
    std::string dir = make_temp_dir();
    std::vector<std::string> segment_paths;
    for (const auto& segment : segments_of(data, lengths, chunks_per_segment)) {
        segment_paths.push_back(dir + "/" + std::to_string(segment_paths.size()));
        write_file(segment_paths.back(), segment);
    }
    const std::vector<std::string> segment_md5s = reference_md5s_of_files(segment_paths);
    std::filesystem::remove_all(dir);
    ASSERT_GT(segment_md5s.size(), 5u);
    for (unsigned threads : {1u, 2u, 3u, 7u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        for (int round = 0; round < 3; ++round) {
            StreamDigests d = hash_through_pipeline(data, lengths, threads, chunks_per_segment);
            EXPECT_EQ(d.whole[kCrc32], whole.crc32);
            EXPECT_EQ(d.whole[kMd5], whole.md5);
            EXPECT_EQ(d.whole[kSha1], whole.sha1);
            EXPECT_EQ(d.whole[kSha256], whole.sha256);
            EXPECT_EQ(d.whole[kSha384], whole.sha384);
            EXPECT_EQ(d.whole[kSha512], whole.sha512);
            EXPECT_EQ(d.segment_md5s, segment_md5s);
        }
    }
}

TEST(EnginePipeline, OneUnchangingBufferMayStandForEveryChunk) {
    // Fill mode hands the same memory every time; the ring only orders it.
    std::vector<std::uint8_t> fill(kChunkSize, 0xA5);
    DigestRun run(DigestChoice{false, sha2_bit(kSha256), false});
    const int chunks = 3 * EnginePipeline::kRingChunks + 1;
    {
        EnginePipeline pipeline(run, run.engines(), 2);
        for (int i = 0; i < chunks; ++i) pipeline.publish(fill.data(), i + 1 < chunks ? kChunkSize : 1000);
    }  // the destructor waits for the engines
    std::vector<std::uint8_t> stream(static_cast<std::size_t>(chunks - 1) * kChunkSize + 1000, 0xA5);
    ReferenceDigests expected = reference_digests_of(stream);
    DigestTexts texts = run.finish();
    EXPECT_EQ(texts[kMd5], expected.md5);
    EXPECT_EQ(texts[kSha1], expected.sha1);
    EXPECT_EQ(texts[kSha256], expected.sha256);
    EXPECT_EQ(texts[kCrc32], "");
    EXPECT_EQ(texts[kSha384], "");
}

}  // namespace
