// How a job hands its chunks to the engines. Short streams, and every
// stream on a machine with one processor, go through the plain loop on the
// job's own thread (DigestRun::add). Past the first few chunks of a stream,
// and given more than one processor, the rest goes through an
// EnginePipeline, which the feeder starts once and keeps for the whole job.
#pragma once

#include <cstdint>
#include <memory>

#include "jobs/digest_run.h"
#include "jobs/input.h"

class EnginePipeline;

// How the jobs spread hashing over threads. The program runs with the
// default; tests, and the test build that keeps to one thread, set their own.
struct HashingThreads {
    unsigned threads = 0;             // 0: one per usable processor; 1: the plain loop only
    std::uint64_t plain_chunks = 4;   // chunks at the start of every stream that the plain loop takes
};
void set_hashing_threads(HashingThreads plan);
HashingThreads hashing_threads();

class StreamFeeder {
public:
    // `with_segment`: every chunk also goes to SegmentMd5 (merge mode).
    StreamFeeder(DigestRun& run, bool with_segment);
    // Waits for the engines and stops any workers: no thread outlives the job.
    ~StreamFeeder();
    StreamFeeder(const StreamFeeder&) = delete;
    StreamFeeder& operator=(const StreamFeeder&) = delete;

    DigestRun& run() { return run_; }

    // Reads `input` to its end into the engines. Returns false when a read
    // failed (input.offset then tells where); the engines have the bytes
    // before it.
    bool hash_input(Input& input);
    // Feeds one chunk that stays unchanged until end_stream() (fill mode
    // hands the same filled buffer every time).
    void add_unchanging(std::uint8_t* chunk, std::uint32_t length);

    // Waits until SegmentMd5 has every chunk so far; the job may then
    // finish it and start it again for the next segment.
    void end_segment();
    // Waits until every engine has every chunk so far; the job may then
    // finish them. The next stream starts with the plain loop again.
    void end_stream();

private:
    // The pipeline for the next chunk, started on first need; null when the
    // plain loop takes it.
    EnginePipeline* pipeline_for_next_chunk();
    std::uint8_t* buffer_for_next_read();
    void feed(std::uint8_t* chunk, std::uint32_t length);

    DigestRun& run_;
    bool with_segment_;
    HashingThreads plan_;
    std::uint64_t stream_chunks_ = 0;
    bool pipeline_refused_ = false;
    std::unique_ptr<EnginePipeline> pipeline_;
};
