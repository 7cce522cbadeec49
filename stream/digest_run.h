// Every digest of one stream: the states of all its engines, owned here,
// fed in one fixed order and finished into texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "digest/md5.h"
#include "digest/sha1.h"
#include "digest/sha2_stream.h"
#include "digest/algorithms.h"

// One engine of a stream, for handing chunks to the engines one at a time:
// one digest, or several digests in one kernel pass (digest/joint_update.h).
enum class Engine : std::uint8_t {
    kCrc, kWholeMd5, kSegmentMd5, kSha1, kSha256, kSha384, kSha512,
    kWindow,        // the digest of each of the hash log's windows in turn
    kMd5Sha1,       // the whole stream's MD5 and SHA-1
    kMd5Sha256,     // the whole stream's MD5 and SHA-256
    kMd5x2,         // the whole stream's and the segment's MD5
    kMd5x2Sha1,     // both MD5s and SHA-1
    kSha384And512,
};

// Whether feeding `engine` feeds the digest of the single engine `digest`.
bool engine_feeds(Engine engine, Engine digest);

// Which engines a stream runs besides the whole-stream MD5 and SHA-1.
struct DigestChoice {
    bool crc = false;
    std::uint32_t sha2_select = 0;  // kSha256Bit | kSha384Bit | kSha512Bit
    bool segments = false;          // merge mode: an MD5 per segment too
    bool windows = false;           // merge mode: a digest per window of the hash log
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

// The finished texts of a stream, upper-case hex; "" for an engine the
// stream did not run.
struct DigestTexts {
    std::string crc, md5, sha1, sha256, sha384, sha512;
};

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
    // have been fed.
    std::vector<std::string> take_window_digests();
    // Finishes the window in flight now and gives its digest.
    std::string finish_window();
    // The digest of no bytes at all, as the window engine gives it.
    static std::string window_digest_of_nothing(HashAlgorithm algorithm);

private:
    // The digest of one window, in the algorithm it is checked with.
    struct WindowState {
        HashAlgorithm algorithm = HashAlgorithm::kMd5;
        Md5State md5;
        Sha1State sha1;
        Sha256State sha256;
        Sha512State sha512;  // SHA-384 too
    };
    void start_window(HashAlgorithm algorithm);
    void feed_window(const std::uint8_t* chunk, std::uint32_t length, const WindowStep& step);

    DigestChoice choice_;
    std::vector<Engine> engines_;
    std::uint32_t crc_ = 0xFFFFFFFF;
    Md5State whole_md5_;
    Md5State segment_md5_;
    Sha1State sha1_;
    Sha256State sha256_;
    Sha512State sha384_;
    Sha512State sha512_;
    WindowState window_;
    std::vector<std::string> window_digests_;
};
