#include "jobs/feeder.h"

#include "cli/run_state.h"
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

StreamFeeder::StreamFeeder(DigestRun& run, bool with_segment)
    : run_(run), with_segment_(with_segment), plan_(installed_plan()) {
    if (plan_.threads == 0) plan_.threads = platform::usable_processor_count();
}

StreamFeeder::~StreamFeeder() = default;

EnginePipeline* StreamFeeder::pipeline_for_next_chunk() {
    if (plan_.threads <= 1 || stream_chunks_ < plan_.plain_chunks || pipeline_refused_) return nullptr;
    if (!pipeline_) {
        pipeline_ = std::make_unique<EnginePipeline>(run_, run_.engines(with_segment_), plan_.threads);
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
    // go to ReadBuffer.
    if (pipeline_ && stream_chunks_ >= plan_.plain_chunks) return pipeline_->next_buffer();
    return ReadBuffer.data();
}

void StreamFeeder::feed(std::uint8_t* chunk, std::uint32_t length) {
    if (EnginePipeline* pipeline = pipeline_for_next_chunk()) {
        // A chunk in ReadBuffer may go to the workers too: later chunks of
        // this stream go to the ring, and the plain loop writes ReadBuffer
        // again only after end_stream() has waited for the engines.
        pipeline->publish(chunk, length);
    } else {
        run_.add(chunk, length, with_segment_);
    }
    ++stream_chunks_;
}

bool StreamFeeder::hash_input(Input& input) {
    for (;;) {
        std::uint8_t* buffer = buffer_for_next_read();
        ChunkRead chunk = read_chunk(input, buffer, kChunkSize);
        if (chunk.failed) return false;
        if (chunk.count == 0) return true;
        feed(buffer, chunk.count);
    }
}

void StreamFeeder::add_unchanging(std::uint8_t* chunk, std::uint32_t length) { feed(chunk, length); }

void StreamFeeder::end_segment() {
    if (pipeline_) pipeline_->wait_for(Engine::kSegmentMd5);
}

void StreamFeeder::end_stream() {
    if (pipeline_) pipeline_->wait_for_all();
    stream_chunks_ = 0;
}
