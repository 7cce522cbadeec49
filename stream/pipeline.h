// One stream's engines side by side. The job's own thread reads ahead into
// a small ring of chunk buffers while worker threads hand every chunk to
// every engine. Each engine takes the chunks one at a time and in stream
// order; different engines run at the same time on different threads.
//
// A worker always takes the free engine that is furthest behind. A slow
// engine therefore keeps a thread to itself while the quick ones share the
// rest, and the stream moves at the pace of its slowest engine, or of all
// the work spread over the threads when no engine dominates. The ring holds
// kRingChunks chunks: the quickest engine runs at most that far ahead of the
// slowest, and the reads at most that far ahead of both. It holds more than
// the longest pause of any engine's work (a lanes pass over sixteen hash
// windows of 1 MiB, about 4 ms, while MD5 eats some 3 MiB), so that the
// slowest engine never waits for chunks while another catches up.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "stream/digest_run.h"
#include "stream/input.h"

class EnginePipeline {
public:
    static constexpr std::uint32_t kRingChunks = 128;
    static constexpr std::uint32_t kChunksPerWake = 8;

    // Starts min(threads, engines.size()) workers for `engines` of `run`.
    // When the system refuses a thread, running() is false and nothing may
    // be published.
    EnginePipeline(DigestRun& run, std::vector<Engine> engines, unsigned threads);
    // Waits until every engine has taken every chunk, then stops the workers.
    ~EnginePipeline();
    EnginePipeline(const EnginePipeline&) = delete;
    EnginePipeline& operator=(const EnginePipeline&) = delete;

    bool running() const { return !workers_.empty(); }

    // The ring buffer the next chunk may be read into (kChunkSize bytes).
    // Waits until every engine is done with the chunk it held before.
    std::uint8_t* next_buffer();
    // Hands the next chunk of the stream to every engine, with what the
    // window engine does with it. `data` is the buffer from next_buffer(),
    // or memory that stays unchanged until wait_for_all() returns. Waits for
    // room in the ring.
    void publish(const std::uint8_t* data, std::uint32_t length, const WindowStep& step = {});

    // Merge mode: the segment ends with the chunks published so far. The
    // engine of the segment's MD5 finishes it there and starts it again,
    // while the chunks after it go on.
    void publish_segment_end();
    // Whether the next segment digest is ready now.
    bool segment_digest_ready();
    // Waits for the next segment's MD5, in the order the segments ended.
    Md5Text take_segment_digest();

    // Wait until the engines that feed one digest (the single engine
    // `digest` names), or every engine, have taken every chunk published so
    // far. The job may then use that digest's state.
    void wait_for(Engine digest);
    void wait_for_all();

private:
    struct Lane {
        Engine engine;
        std::uint64_t taken = 0;  // chunks this engine has finished
        bool busy = false;        // a worker is feeding it now
    };
    struct Chunk {
        const std::uint8_t* data = nullptr;
        std::uint32_t length = 0;
        WindowStep step;
        bool ends_segment = false;  // no bytes: the segment MD5 ends here
    };
    // What the job's thread is waiting for, so that the workers wake it only
    // once it can go on.
    enum class Awaited : std::uint8_t { kNothing, kRoom, kEngine, kAll, kSegmentDigest };

    void work();
    void publish_chunk(const Chunk& chunk);
    void wake_idle_workers(std::unique_lock<std::mutex>& lock);
    void take(Lane& lane, const Chunk& chunk);
    Lane* furthest_behind_free_lane();
    std::uint64_t slowest_taken() const;
    bool ring_has_room() const { return published_ - slowest_taken() < kRingChunks; }
    void wait_until(std::unique_lock<std::mutex>& lock, Awaited awaited, Engine engine = Engine::kWindow);
    bool awaited_is_ready() const;
    void stop_workers();

    DigestRun& run_;
    platform::LargeBuffer buffers_;
    std::vector<Lane> lanes_;
    Chunk ring_[kRingChunks];
    std::uint64_t published_ = 0;
    std::uint64_t published_at_wake_ = 0;  // the chunks published when idle workers were last woken
    unsigned idle_workers_ = 0;             // waiting for chunks
    std::deque<Md5Text> segment_digests_;  // finished by the workers, not yet taken
    bool stopping_ = false;
    Awaited awaited_ = Awaited::kNothing;
    Engine awaited_engine_ = Engine::kWindow;

    std::mutex mutex_;
    std::condition_variable work_ready_;  // workers wait here for chunks
    std::condition_variable progress_;    // the job's thread waits here for the engines
    std::vector<std::thread> workers_;
};
