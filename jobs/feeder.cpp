#include "jobs/feeder.h"

#include "jobs/live_line.h"
#include "jobs/pipeline.h"
#include "platform/platform.h"

namespace {

// Only tests change the plan; a run of the program never does.
HashingThreads& installed_plan() {
    static HashingThreads plan;
    return plan;
}

}  // namespace

void set_hashing_threads(HashingThreads plan) { installed_plan() = plan; }

HashingThreads hashing_threads() { return installed_plan(); }

StreamFeeder::StreamFeeder(DigestChoice choice, LiveLine* live)
    : run_(choice), plan_(installed_plan()), read_buffer_(new std::uint8_t[kChunkSize]), live_(live) {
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

void StreamFeeder::feed(const std::uint8_t* chunk, std::uint32_t length) {
    if (EnginePipeline* pipeline = pipeline_for_next_chunk()) {
        // A chunk in the read buffer may go to the workers too: later chunks
        // of this stream go to the ring, and the plain loop writes the read
        // buffer again only after finish() has waited for the engines.
        pipeline->publish(chunk, length);
    } else {
        run_.add(chunk, length);
    }
    ++stream_chunks_;
}

bool StreamFeeder::hash_input(Input& input) {
    if (live_) live_->start(input.size_at_open.value_or(0));
    bool whole = read_to_end(input);
    if (live_) live_->end();
    return whole;
}

bool StreamFeeder::read_to_end(Input& input) {
    for (;;) {
        std::uint8_t* buffer = buffer_for_next_read();
        ChunkRead chunk = read_chunk(input, buffer, kChunkSize);
        if (chunk.failed) return false;
        if (chunk.count == 0) return true;
        feed(buffer, chunk.count);
        if (live_) live_->advance(chunk.count);
    }
}

void StreamFeeder::add_unchanging(const std::uint8_t* chunk, std::uint32_t length) { feed(chunk, length); }

Md5Text StreamFeeder::finish_segment() {
    if (pipeline_) pipeline_->wait_for(Engine::kSegmentMd5);
    return run_.finish_segment();
}

DigestTexts StreamFeeder::finish() {
    if (pipeline_) pipeline_->wait_for_all();
    stream_chunks_ = 0;
    DigestTexts texts = run_.finish();
    run_.start();
    return texts;
}
