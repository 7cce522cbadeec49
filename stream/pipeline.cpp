#include "stream/pipeline.h"

#include <algorithm>
#include <system_error>


EnginePipeline::EnginePipeline(DigestRun& run, std::vector<Engine> engines, unsigned threads)
    : run_(run), buffers_(std::size_t{kRingChunks} * kChunkSize) {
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
    return buffers_.data() + (published_ % kRingChunks) * kChunkSize;
}

void EnginePipeline::publish(const std::uint8_t* data, std::uint32_t length, const WindowStep& step) {
    publish_chunk(Chunk{data, length, step});
}

void EnginePipeline::publish_segment_end() {
    Chunk chunk;
    chunk.ends_segment = true;
    publish_chunk(chunk);
}

void EnginePipeline::publish_chunk(const Chunk& chunk) {
    bool wake = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!ring_has_room()) wait_until(lock, Awaited::kRoom);
        ring_[published_ % kRingChunks] = chunk;
        ++published_;
        // An idle worker is woken once a few chunks wait for it, not for
        // every chunk: a quick engine that has caught up would otherwise
        // sleep and wake once a chunk, two system calls each time.
        wake = idle_workers_ > 0 && published_ - published_at_wake_ >= kChunksPerWake;
        if (wake) published_at_wake_ = published_;
    }
    if (wake) work_ready_.notify_all();
}

void EnginePipeline::wake_idle_workers(std::unique_lock<std::mutex>&) {
    if (idle_workers_ == 0 || published_at_wake_ == published_) return;
    published_at_wake_ = published_;
    work_ready_.notify_all();
}

bool EnginePipeline::segment_digest_ready() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !segment_digests_.empty();
}

Md5Text EnginePipeline::take_segment_digest() {
    std::unique_lock<std::mutex> lock(mutex_);
    wait_until(lock, Awaited::kSegmentDigest);
    Md5Text digest = segment_digests_.front();
    segment_digests_.pop_front();
    return digest;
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
    // No chunk may wait for a sleeping worker while the job waits too.
    wake_idle_workers(lock);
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
    case Awaited::kSegmentDigest:
        return !segment_digests_.empty();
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
            ++idle_workers_;
            work_ready_.wait(lock);
            --idle_workers_;
            continue;
        }
        lane->busy = true;
        Chunk chunk = ring_[lane->taken % kRingChunks];
        lock.unlock();
        take(*lane, chunk);
        lock.lock();
        lane->busy = false;
        ++lane->taken;
        if (awaited_is_ready()) progress_.notify_one();
    }
}

// Feeds the chunk to the lane's engine; at a segment's end, the engine that
// feeds the segment MD5 finishes it (no other engine touches that state).
void EnginePipeline::take(Lane& lane, const Chunk& chunk) {
    if (!chunk.ends_segment) {
        run_.feed(lane.engine, chunk.data, chunk.length, chunk.step);
        return;
    }
    if (!engine_feeds(lane.engine, Engine::kSegmentMd5)) return;
    Md5Text digest = run_.finish_segment();
    std::lock_guard<std::mutex> lock(mutex_);
    segment_digests_.push_back(digest);
}
