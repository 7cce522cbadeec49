// Many whole inputs hashed side by side. One input's digests already run
// as fast as its slowest chain allows; with many files the other processors
// would idle, so each worker thread takes the oldest input nobody has taken
// and hashes it to its end, with the engines that spend the least processor
// time on one thread (the joint kernels). Where those are MD5 and SHA-1
// alone, a worker holds two inputs at once and feeds both through the
// paired kernel, which runs the two streams' chains in one core's gaps. The
// job hands the inputs over in its own order and takes the results back in
// that order, so what it writes stays what a run of one input at a time
// writes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "stream/digest_run.h"
#include "stream/feeder.h"
#include "stream/input.h"

// One input in the pool, and what became of it. The worker fills in the
// result; the job reads it once wait_hashed() has said it is there.
struct PooledInput {
    explicit PooledInput(Input opened) : input(std::move(opened)) {}

    Input input;  // closed once hashed
    std::atomic<std::uint64_t> bytes_read{0};  // so far, for the live progress

    bool whole = false;  // read to its end (input.offset and input.failure tell where a read failed)
    std::optional<SizeChange> change;
    DigestTexts digests;

private:
    friend class InputPool;
    bool hashed = false;  // under the pool's lock
};

class InputPool {
public:
    // Starts `workers` threads hashing the digests of `choice`. `stop`, when
    // given, is asked before every read, from the workers. When the system
    // refuses a thread, running() is false and nothing may be added.
    InputPool(DigestChoice choice, unsigned workers, StopQuery stop = {});
    // Drops the inputs no worker took and waits for those in hand.
    ~InputPool();
    InputPool(const InputPool&) = delete;
    InputPool& operator=(const InputPool&) = delete;

    bool running() const { return !workers_.empty(); }

    // Queues `input` behind those added before it.
    void add(std::shared_ptr<PooledInput> input);
    // Waits until `input` is hashed, at most `timeout`; true once it is.
    bool wait_hashed(const PooledInput& input, std::chrono::milliseconds timeout);

private:
    // One input in a worker's hands, with the engines and buffer it is read
    // and hashed with.
    struct Lane {
        explicit Lane(DigestChoice choice) : run(choice), buffer(new std::uint8_t[kChunkSize]) {}
        DigestRun run;
        std::unique_ptr<std::uint8_t[]> buffer;
        std::shared_ptr<PooledInput> input;  // null: free
        std::uint32_t count = 0;             // bytes of the chunk read last
    };

    void work();
    bool fill_lanes(std::vector<Lane>& lanes);
    bool read_next_chunk(Lane& lane);
    void feed_chunks(std::vector<Lane>& lanes);
    void conclude(Lane& lane);
    void count_idle_if_done(const std::vector<Lane>& lanes);
    void stop_workers();

    DigestChoice choice_;
    StopQuery stop_;
    std::deque<std::shared_ptr<PooledInput>> waiting_;
    bool stopping_ = false;
    std::size_t idle_workers_;  // holding no input: every worker at the start

    std::mutex mutex_;
    std::condition_variable work_ready_;  // workers wait here for inputs
    std::condition_variable hashed_;      // the job waits here for results
    std::vector<std::thread> workers_;
};
