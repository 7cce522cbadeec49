// How a job hands its chunks to the engines. Short streams, and every
// stream on a machine with one processor, go through the plain loop on the
// job's own thread (DigestRun::add). Past the first few chunks of a stream,
// and given more than one processor, the rest goes through an
// EnginePipeline, which the feeder starts once and keeps for the whole job.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "stream/digest_run.h"
#include "stream/input.h"
#include "stream/stream_setup.h"

class EnginePipeline;

// Told of every input the feeder reads and of every chunk of it, as the
// live progress line of a terminal is.
class ReadProgress {
public:
    virtual ~ReadProgress() = default;
    // An input of `size` bytes (0: not known) starts.
    virtual void start(std::uint64_t size) = 0;
    // `bytes` more of it were read.
    virtual void advance(std::uint32_t bytes) = 0;
    // It ended.
    virtual void end() = 0;
};

// Where the window engine's windows begin and end in a stream (merge mode
// against a hash log that gives windows): asked before every read, so that
// chunks are cut at the windows' bounds, and handed the digests of the
// windows the engine finished on the way.
class WindowCuts {
public:
    struct Cut {
        std::uint64_t limit = ~std::uint64_t{0};  // the most bytes the next chunk may hold; never 0
        WindowStep step;                          // its `finish` and `peek` are set by the feeder:
        bool finish_at_limit = false;             // a chunk of `limit` bytes ends the window
        bool peek_at_limit = false;               // a chunk of `limit` bytes may end it: a digest, and on
    };
    virtual ~WindowCuts() = default;
    // The chunk about to be read, `offset` bytes into the stream.
    virtual Cut next_chunk(std::uint64_t offset) = 0;
    // Digests of finished windows, in order, handed over every so many
    // windows while an input is read.
    virtual void windows_finished(const std::vector<std::string>& digests) = 0;
};

// Asked before every read: true when the run must stop (its user
// interrupted it).
using StopQuery = std::function<bool()>;

// The digests of a job's streams, and the reads that feed them.
class StreamFeeder {
public:
    // Hashes on `threads`; `live`, when given, is told of every input and
    // every chunk read; `stop`, when given, is asked before every read.
    StreamFeeder(DigestChoice choice, const HashingThreads& threads, ReadProgress* live = nullptr,
                 StopQuery stop = {});
    // Waits for the engines and stops any workers: no thread outlives the job.
    ~StreamFeeder();
    StreamFeeder(const StreamFeeder&) = delete;
    StreamFeeder& operator=(const StreamFeeder&) = delete;

    // Reads `input` to its end into the engines, its chunks cut where
    // `cuts` says. Returns false when a read failed (input.offset then tells
    // where) or the stop query said to stop; the engines have the bytes
    // before it. The progress has ended again when it returns.
    bool hash_input(Input& input, WindowCuts* cuts = nullptr);
    // Feeds one chunk that stays unchanged until finish() (fill mode hands
    // the same filled buffer every time).
    void add_unchanging(const std::uint8_t* chunk, std::uint32_t length);

    // Merge mode: the segment ends with the chunks fed so far. Its MD5 is
    // finished there, on the workers while they still hash its tail, and
    // taken in order by take_segment_digest().
    void end_segment();
    // Whether worker threads hash the stream's chunks (past its first few,
    // given more than one processor).
    bool on_workers() const { return pipeline_has_chunks(); }
    // Whether the MD5 of the segment ended first and not yet taken is ready.
    bool segment_digest_ready();
    // Waits for that MD5 and takes it.
    Md5Text take_segment_digest();
    // Merge mode: reads the start of the next segment into the engines,
    // `least` chunks and then on while the last one's MD5 is not yet ready,
    // `most` chunks in all, with no progress shown; hash_input() of the same
    // input goes on from there. No window cuts: only for a stream without
    // the window engine.
    void read_ahead(Input& input, std::uint32_t least, std::uint32_t most);
    // Merge mode: waits until the window engine has every chunk so far and
    // takes the digests of the windows it finished; with `finish_open`, it
    // also finishes the window in flight and adds its digest last.
    std::vector<std::string> window_digests(bool finish_open);
    // Bytes of the stream fed so far.
    std::uint64_t stream_bytes() const { return stream_bytes_; }
    // Waits until every engine has every chunk so far and finishes them. The
    // next stream starts afresh, with the plain loop.
    DigestTexts finish();

private:
    // The pipeline for the next chunk, started on first need; null when the
    // plain loop takes it.
    EnginePipeline* pipeline_for_next_chunk();
    // Whether the chunks fed so far went to the pipeline in part.
    bool pipeline_has_chunks() const { return pipeline_ && stream_chunks_ > plan_.plain_chunks; }
    std::uint8_t* buffer_for_next_read();
    void feed(const std::uint8_t* chunk, std::uint32_t length, const WindowStep& step = {});
    bool read_to_end(Input& input, WindowCuts* cuts);

    // While one input is read, the window digests are handed over after
    // this many windows, so that they never pile up.
    static constexpr std::uint64_t kWindowsPerHandOver = 1024;

    DigestRun run_;
    HashingThreads plan_;
    std::unique_ptr<std::uint8_t[]> read_buffer_;  // kChunkSize bytes, for the plain loop
    std::uint64_t stream_chunks_ = 0;
    std::uint64_t stream_bytes_ = 0;
    std::uint64_t windows_finished_ = 0;  // since their digests were last taken
    std::deque<Md5Text> segment_digests_;  // finished on this thread, not yet taken
    // What read_ahead() left for hash_input().
    struct ReadAhead {
        std::uint64_t bytes = 0;
        bool ended = false;    // the input's end was reached
        bool stopped = false;  // a read failed, or the stop query said to stop
    };
    ReadAhead ahead_;
    bool pipeline_refused_ = false;
    std::unique_ptr<EnginePipeline> pipeline_;
    ReadProgress* live_;
    StopQuery stop_;
};
