#include "stream/input_pool.h"

#include <system_error>
#include <utility>

InputPool::InputPool(DigestChoice choice, unsigned workers, StopQuery stop)
    : choice_(choice), stop_(std::move(stop)), idle_workers_(workers) {
    try {
        while (workers_.size() < workers) workers_.emplace_back(&InputPool::work, this);
    } catch (const std::system_error&) {
        // No threads to spare: the job hashes its inputs itself.
        stop_workers();
    }
}

InputPool::~InputPool() { stop_workers(); }

void InputPool::stop_workers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    work_ready_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
}

void InputPool::add(std::shared_ptr<PooledInput> input) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(std::move(input));
    }
    work_ready_.notify_one();
}

bool InputPool::wait_hashed(const PooledInput& input, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return hashed_.wait_for(lock, timeout, [&input] { return input.hashed; });
}

void InputPool::work() {
    // Each worker keeps its engines and buffers from input to input.
    std::vector<Lane> lanes;
    lanes.emplace_back(choice_);
    if (lanes.front().run.pairs()) lanes.emplace_back(choice_);
    while (fill_lanes(lanes)) {
        for (Lane& lane : lanes) {
            if (lane.input && !read_next_chunk(lane)) conclude(lane);
        }
        feed_chunks(lanes);
        count_idle_if_done(lanes);
    }
}

// Gives every free lane the oldest input waiting, if any; waits for one
// while no lane holds an input. A worker that already holds an input takes
// a second only where no idle worker could take it alone: a core of its own
// hashes an input sooner than half a paired kernel does. False once the
// workers must stop.
bool InputPool::fill_lanes(std::vector<Lane>& lanes) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::size_t held = 0;
    for (const Lane& lane : lanes) held += lane.input != nullptr;
    if (held == 0) work_ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return false;
    for (Lane& lane : lanes) {
        if (lane.input || waiting_.empty()) continue;
        if (held > 0 && waiting_.size() <= idle_workers_) break;
        lane.input = std::move(waiting_.front());
        waiting_.pop_front();
        if (held++ == 0) --idle_workers_;
    }
    return true;
}

// Reads the lane's next chunk; false at the input's end, after a failed
// read, or when the run must stop.
bool InputPool::read_next_chunk(Lane& lane) {
    PooledInput& pooled = *lane.input;
    lane.count = 0;
    if (stop_ && stop_()) return false;
    ChunkRead chunk = read_chunk(pooled.input, lane.buffer.get(), kChunkSize);
    if (chunk.failed) return false;
    if (chunk.count == 0) {
        pooled.whole = true;
        pooled.change = size_change(pooled.input);
        return false;
    }
    lane.count = chunk.count;
    return true;
}

// Two chunks go through the paired kernel as far as both reach; the rest of
// the longer one, or a chunk alone, on its own.
void InputPool::feed_chunks(std::vector<Lane>& lanes) {
    std::uint32_t both = 0;
    if (lanes.size() == 2 && lanes[0].count > 0 && lanes[1].count > 0) {
        both = std::min(lanes[0].count, lanes[1].count);
        DigestRun::add_paired(lanes[0].run, lanes[0].buffer.get(), lanes[1].run, lanes[1].buffer.get(), both);
    }
    for (Lane& lane : lanes) {
        if (lane.count > both) lane.run.add(lane.buffer.get() + both, lane.count - both);
        if (lane.count > 0) lane.input->bytes_read.fetch_add(lane.count, std::memory_order_relaxed);
    }
}

void InputPool::conclude(Lane& lane) {
    PooledInput& pooled = *lane.input;
    pooled.input.file.close();
    pooled.digests = lane.run.finish();
    lane.run.start();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pooled.hashed = true;
    }
    hashed_.notify_all();
    lane.input.reset();
}

void InputPool::count_idle_if_done(const std::vector<Lane>& lanes) {
    for (const Lane& lane : lanes) {
        if (lane.input) return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ++idle_workers_;
}
