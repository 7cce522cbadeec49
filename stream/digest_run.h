// Every digest of one stream: the states of all its engines, owned here,
// fed in one fixed order and finished into texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "digest/algorithms.h"
#include "digest/digest_state.h"
#include "digest/md5.h"
#include "stream/window_lanes.h"

// One engine of a stream, for handing chunks to the engines one at a time.
// The first kHashAlgorithmCount values are the engines of the algorithms,
// each the whole stream's digest of its own (engine_of); then the segment's
// MD5, the windows, and the joint engines, which feed several digests in
// one kernel pass (digest/joint_update.h).
enum class Engine : std::uint8_t {
    kSegmentMd5 = kHashAlgorithmCount,
    kWindow,             // the digest of each of the hash log's windows in turn
    kJointMd5Sha1,       // the whole stream's MD5 and SHA-1
    kJointMd5Sha256,     // the whole stream's MD5 and SHA-256
    kJointMd5Sha1Sha256,  // the whole stream's MD5, SHA-1 and SHA-256
    kJointMd5Md5,        // the whole stream's and the segment's MD5
    kJointMd5Md5Sha1,    // both MD5s and SHA-1
    kJointSha384Sha512,  // the whole stream's SHA-384 and SHA-512
    kJointWindowSha1,    // the windows and the whole stream's SHA-1 (in one kernel pass where a window is an MD5 not held in lanes)
};

// The engine of the whole stream's digest of `algorithm`.
constexpr Engine engine_of(HashAlgorithm algorithm) { return static_cast<Engine>(algorithm); }
// The algorithm whose engine `engine` is, if it is one.
constexpr std::optional<HashAlgorithm> algorithm_of(Engine engine) {
    if (engine >= Engine::kSegmentMd5) return std::nullopt;
    return static_cast<HashAlgorithm>(engine);
}

// Whether feeding `engine` feeds the digest of the single engine `digest`.
bool engine_feeds(Engine engine, Engine digest);

// Which engines a stream runs besides the whole-stream MD5 and SHA-1.
struct DigestChoice {
    bool crc = false;
    std::uint32_t sha2_select = 0;  // sha2_bit() of each SHA-2 digest chosen
    bool segments = false;          // merge mode: an MD5 per segment too
    bool windows = false;           // merge mode: a digest per window of the hash log

    // Whether the stream computes the whole stream's digest of `algorithm`:
    // MD5 and SHA-1 always, a SHA-2 digest by its bit, CRC-32 on -C.
    bool computes(HashAlgorithm algorithm) const {
        const AlgorithmRow& row = row_of(algorithm);
        if (row.option.empty()) return true;
        if (row.sha2_bit != 0) return (sha2_select & row.sha2_bit) != 0;
        return algorithm == HashAlgorithm::kCrc32 && crc;
    }
};

// What the window engine does with one chunk: the hash log's windows are
// byte ranges of the stream that need not be the segments, each with the
// digest of one algorithm. Chunks are cut where windows begin and end.
struct WindowStep {
    bool start = false;   // before the chunk, start afresh for `algorithm`
    bool feed = false;    // the chunk's bytes belong to the window
    bool finish = false;  // the window ends with the chunk: finish it and keep its digest
    bool peek = false;    // the window may end with the chunk: keep the digest it would have, and go on
    HashAlgorithm algorithm = HashAlgorithm::kMd5;
};

// The finished texts of a stream, upper-case hex, by algorithm; "" for a
// digest the stream did not compute.
using DigestTexts = PerAlgorithm<std::string>;

class DigestRun {
public:
    explicit DigestRun(DigestChoice choice);

    // The engines of the stream in the order every chunk reaches them on
    // one thread: the plan that spends the least processor time.
    const std::vector<Engine>& engines() const { return engines_; }
    // The engines to run side by side on `threads` threads (see
    // engine_plan.h); the chunks may reach the stream's states through either
    // list, one chunk at a time.
    std::vector<Engine> engines_for(unsigned threads) const;

    // Starts every engine for a new stream (the segment MD5 included).
    void start();
    // Feeds one chunk to every engine, in order. No engine writes into it.
    void add(const std::uint8_t* chunk, std::uint32_t length, const WindowStep& step = {});
    // Whether two runs' chunks may go through one kernel pass together: they
    // compute MD5 and SHA-1 alone (the paired kernel's digests).
    bool pairs() const;
    // Feeds `a` and `b` one chunk each, of the same length, as a.add() and
    // b.add() would; runs that pair() share a kernel pass.
    static void add_paired(DigestRun& a, const std::uint8_t* chunk_a, DigestRun& b, const std::uint8_t* chunk_b,
                           std::uint32_t length);
    // Feeds one chunk to one engine. Different engines may be fed at the
    // same time from different threads; one engine must be fed its chunks in
    // stream order, one call at a time. Only the window engine reads `step`.
    void feed(Engine engine, const std::uint8_t* chunk, std::uint32_t length, const WindowStep& step = {});

    // Merge mode: finishes the segment MD5 and starts it again for the next
    // segment. Its chunks must all have been fed.
    Md5Text finish_segment();
    // Finishes every whole-stream engine.
    DigestTexts finish();

    // The window engine's digests (upper-case hex) of the windows it
    // finished since the last call, in order; its chunks so far must all
    // have been fed. With `finish_open`, the window in flight is finished
    // too and its digest comes last.
    std::vector<std::string> take_window_digests(bool finish_open = false);
    // The digest of no bytes at all, as the window engine gives it.
    static std::string window_digest_of_nothing(HashAlgorithm algorithm);

private:
    // The window engines; with `sha1_too`, the stream's SHA-1 is fed the
    // chunk as well, in one kernel pass with the window where it can be.
    void feed_window(const std::uint8_t* chunk, std::uint32_t length, const WindowStep& step, bool sha1_too);
    void start_window(HashAlgorithm algorithm);
    void add_to_window(const std::uint8_t* chunk, std::uint32_t length, bool sha1_too);
    void end_window_chunk(const WindowStep& step);
    // The window in flight leaves its lane for window_, and the windows
    // that ended before it get their digests first.
    void window_out_of_lanes();
    void take_ended_lanes();
    // The engine's own state of the whole stream's digest of `algorithm`,
    // whose Calls struct is `Calls`, for the joint updates.
    template <class Calls>
    typename Calls::State& whole(HashAlgorithm algorithm) {
        return whole_[algorithm].state<Calls>();
    }

    DigestChoice choice_;
    std::vector<Engine> engines_;
    PerAlgorithm<DigestState> whole_;
    Md5State segment_md5_;
    DigestState window_;  // the window in flight when no lane holds it, in the algorithm it is checked with
    std::vector<std::string> window_digests_;
    // MD5 windows go to lanes where the CPU runs them cheaper than one
    // chain a window, until a window outgrows its lane: the windows of one
    // log are all about one size, so the rest then go straight to window_.
    bool windows_in_lanes_ = false;
    bool windows_outgrow_lanes_ = false;
    WindowLanes lanes_;
};
