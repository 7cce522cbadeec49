#include "stream/feeder.h"

#include <algorithm>
#include <utility>

#include "stream/pipeline.h"
#include "platform/platform.h"

StreamFeeder::StreamFeeder(DigestChoice choice, const HashingThreads& threads, ReadProgress* live, StopQuery stop)
    : run_(choice),
      plan_(threads),
      read_buffer_(new std::uint8_t[kChunkSize]),
      live_(live),
      stop_(std::move(stop)) {
    if (plan_.threads == 0) plan_.threads = platform::usable_processor_count();
}

StreamFeeder::~StreamFeeder() = default;

EnginePipeline* StreamFeeder::pipeline_for_next_chunk() {
    if (plan_.threads <= 1 || stream_chunks_ < plan_.plain_chunks || pipeline_refused_) return nullptr;
    if (!pipeline_) {
        pipeline_ = std::make_unique<EnginePipeline>(run_, run_.engines_for(plan_.threads), plan_.threads);
        if (!pipeline_->running()) {
            pipeline_.reset();
            pipeline_refused_ = true;
            return nullptr;
        }
    }
    return pipeline_.get();
}

std::uint8_t* StreamFeeder::buffer_for_next_read() {
    // The workers start only once a chunk beyond the plain ones has been
    // read, so that a short stream never starts them; until then the reads
    // go to the feeder's own buffer.
    if (pipeline_ && stream_chunks_ >= plan_.plain_chunks) return pipeline_->next_buffer();
    return read_buffer_.get();
}

void StreamFeeder::feed(const std::uint8_t* chunk, std::uint32_t length, const WindowStep& step) {
    if (EnginePipeline* pipeline = pipeline_for_next_chunk()) {
        // A chunk in the read buffer may go to the workers too: later chunks
        // of this stream go to the ring, and the plain loop writes the read
        // buffer again only after finish() has waited for the engines.
        pipeline->publish(chunk, length, step);
    } else {
        run_.add(chunk, length, step);
    }
    ++stream_chunks_;
    stream_bytes_ += length;
}

bool StreamFeeder::hash_input(Input& input, WindowCuts* cuts) {
    if (live_) {
        live_->start(input.size_at_open.value_or(0));
        for (std::uint64_t shown = 0; shown < ahead_.bytes; shown += kChunkSize) {
            live_->advance(static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunkSize, ahead_.bytes - shown)));
        }
    }
    bool whole = ahead_.stopped ? false : ahead_.ended || read_to_end(input, cuts);
    ahead_ = {};
    if (live_) live_->end();
    return whole;
}

void StreamFeeder::read_ahead(Input& input, std::uint32_t least, std::uint32_t most) {
    for (std::uint32_t k = 0; k < most && (k < least || !segment_digest_ready()); ++k) {
        if (stop_ && stop_()) {
            ahead_.stopped = true;
            return;
        }
        std::uint8_t* buffer = buffer_for_next_read();
        ChunkRead chunk = read_chunk(input, buffer, kChunkSize);
        if (chunk.failed) {
            ahead_.stopped = true;
            return;
        }
        if (chunk.count == 0) {
            ahead_.ended = true;
            return;
        }
        feed(buffer, chunk.count);
        ahead_.bytes += chunk.count;
    }
}

bool StreamFeeder::read_to_end(Input& input, WindowCuts* cuts) {
    for (;;) {
        if (stop_ && stop_()) return false;
        WindowCuts::Cut cut = cuts ? cuts->next_chunk(stream_bytes_) : WindowCuts::Cut{};
        // Handed over once the cuts have seen the stream reach the end of
        // the last window finished.
        if (windows_finished_ >= kWindowsPerHandOver) cuts->windows_finished(window_digests(false));
        auto capacity = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunkSize, cut.limit));
        std::uint8_t* buffer = buffer_for_next_read();
        ChunkRead chunk = read_chunk(input, buffer, capacity);
        if (chunk.failed) return false;
        if (chunk.count == 0) return true;
        cut.step.finish = cut.finish_at_limit && chunk.count == cut.limit;
        cut.step.peek = cut.peek_at_limit && chunk.count == cut.limit;
        feed(buffer, chunk.count, cut.step);
        windows_finished_ += cut.step.finish + cut.step.peek;
        if (live_) live_->advance(chunk.count);
    }
}

void StreamFeeder::add_unchanging(const std::uint8_t* chunk, std::uint32_t length) { feed(chunk, length); }

void StreamFeeder::end_segment() {
    if (pipeline_has_chunks()) {
        pipeline_->publish_segment_end();
    } else {
        segment_digests_.push_back(run_.finish_segment());
    }
}

bool StreamFeeder::segment_digest_ready() {
    return !segment_digests_.empty() || (pipeline_ && pipeline_->segment_digest_ready());
}

Md5Text StreamFeeder::take_segment_digest() {
    if (segment_digests_.empty()) return pipeline_->take_segment_digest();
    Md5Text digest = segment_digests_.front();
    segment_digests_.pop_front();
    return digest;
}

std::vector<std::string> StreamFeeder::window_digests(bool finish_open) {
    if (pipeline_) pipeline_->wait_for(Engine::kWindow);
    windows_finished_ = 0;
    return run_.take_window_digests(finish_open);
}

DigestTexts StreamFeeder::finish() {
    if (pipeline_) pipeline_->wait_for_all();
    stream_chunks_ = 0;
    stream_bytes_ = 0;
    windows_finished_ = 0;
    DigestTexts texts = run_.finish();
    run_.start();
    return texts;
}
