#include "stream/pipeline.h"

#include <algorithm>
#include <system_error>


EnginePipeline::EnginePipeline(DigestRun& run, std::vector<Engine> engines, unsigned threads)
    : run_(run), buffers_(new std::uint8_t[std::size_t{kRingChunks} * kChunkSize]) {
    for (Engine engine : engines) lanes_.push_back(Lane{engine});
    std::size_t count = std::min<std::size_t>(threads, lanes_.size());
    try {
        while (workers_.size() < count) workers_.emplace_back(&EnginePipeline::work, this);
    } catch (const std::system_error&) {
        // No threads to spare: the job keeps to its own thread.
        stop_workers();
    }
}

EnginePipeline::~EnginePipeline() {
    if (!running()) return;
    wait_for_all();
    stop_workers();
}

void EnginePipeline::stop_workers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
}

std::uint8_t* EnginePipeline::next_buffer() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!ring_has_room()) wait_until(lock, Awaited::kRoom);
    return buffers_.get() + (published_ % kRingChunks) * kChunkSize;
}

void EnginePipeline::publish(const std::uint8_t* data, std::uint32_t length, const WindowStep& step) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!ring_has_room()) wait_until(lock, Awaited::kRoom);
        ring_[published_ % kRingChunks] = Chunk{data, length, step};
        ++published_;
    }
    work_ready_.notify_all();
}

void EnginePipeline::wait_for(Engine digest) {
    std::unique_lock<std::mutex> lock(mutex_);
    wait_until(lock, Awaited::kEngine, digest);
}

void EnginePipeline::wait_for_all() {
    std::unique_lock<std::mutex> lock(mutex_);
    wait_until(lock, Awaited::kAll);
}

void EnginePipeline::wait_until(std::unique_lock<std::mutex>& lock, Awaited awaited, Engine engine) {
    awaited_ = awaited;
    awaited_engine_ = engine;
    progress_.wait(lock, [this] { return awaited_is_ready(); });
    awaited_ = Awaited::kNothing;
}

bool EnginePipeline::awaited_is_ready() const {
    switch (awaited_) {
    case Awaited::kRoom:
        // Once the ring is full, the reads wait until half of it is free and
        // then fill it in one go: fewer wake-ups on both sides.
        return published_ - slowest_taken() <= kRingChunks / 2;
    case Awaited::kEngine:
        return std::all_of(lanes_.begin(), lanes_.end(), [this](const Lane& lane) {
            return !engine_feeds(lane.engine, awaited_engine_) || lane.taken == published_;
        });
    case Awaited::kAll:
        return slowest_taken() == published_;
    case Awaited::kNothing:
        break;
    }
    return false;
}

std::uint64_t EnginePipeline::slowest_taken() const {
    std::uint64_t slowest = published_;
    for (const Lane& lane : lanes_) slowest = std::min(slowest, lane.taken);
    return slowest;
}

EnginePipeline::Lane* EnginePipeline::furthest_behind_free_lane() {
    Lane* choice = nullptr;
    for (Lane& lane : lanes_) {
        if (lane.busy || lane.taken == published_) continue;
        if (!choice || lane.taken < choice->taken) choice = &lane;
    }
    return choice;
}

void EnginePipeline::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        Lane* lane = furthest_behind_free_lane();
        if (!lane) {
            if (stopping_) return;
            work_ready_.wait(lock);
            continue;
        }
        lane->busy = true;
        Chunk chunk = ring_[lane->taken % kRingChunks];
        lock.unlock();
        run_.feed(lane->engine, chunk.data, chunk.length, chunk.step);
        lock.lock();
        lane->busy = false;
        ++lane->taken;
        if (awaited_is_ready()) progress_.notify_one();
    }
}
