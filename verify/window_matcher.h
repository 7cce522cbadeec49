// The windows of a pipe, dcfldd or dc3dd log (byte ranges of the image
// with their digests) checked against the segments that merge mode reads
// one after the other as one stream.
//
// The matcher takes the windows in the log's order, which is the stream's,
// and pins each to exact offsets: a place the log gives exactly stays as it
// is (a window need not begin or end on a segment bound); a place the log
// leaves open within a span (dc3dd counts sectors) is the segment bound
// within the span; a window the log names by its file (dc3dd's pieces) is
// the segment of that name; an end the log leaves open between two bytes
// (a pipe line's, where nothing in the log tells) is checked both ways. It
// tells the feeder where to cut the chunks and what the window engine does
// with each; it takes the digests that engine computes, or a segment's MD5
// where a window is that segment, and says which windows and segments do
// not match, and why a window could not be checked. Recovery commands name
// the 512-byte sectors that hold a window's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "verify/log_model.h"
#include "verify/recovery_batch.h"

class HashLogReader;

// What the window engine does with the chunk read next.
struct ChunkPlan {
    std::uint64_t limit = ~std::uint64_t{0};  // the most bytes the chunk may hold
    bool start = false;                       // start the engine afresh, for `algorithm`
    HashAlgorithm algorithm = HashAlgorithm::kMd5;
    bool feed = false;                        // the chunk's bytes belong to the window
    bool finish_at_limit = false;             // a chunk of `limit` bytes ends the window
    bool peek_at_limit = false;               // a chunk of `limit` bytes may end it: its digest so far, and on
};

enum class WindowProblem : std::uint8_t {
    kOutOfOrder,      // the log gives it where the stream has gone past it
    kEmpty,           // it holds no byte
    kConflicting,     // the log gives it two digests of one algorithm
    kBoundsUnclear,   // no segment bound or neighbour pins where it begins or ends
    kSegmentChanged,  // the segment it is had another size when read than when listed
};

struct WindowFinding {
    enum class Kind : std::uint8_t {
        kMismatch,    // the stream's digest differs from the log's
        kNotChecked,  // `problem` says why
        kPastEnd,     // it runs past the last byte read
        kBeyondEnd,   // `count` windows that begin at or past the last byte read
    };
    Kind kind = Kind::kMismatch;
    std::size_t segment = 0;       // where it begins (kBeyondEnd: the last segment)
    std::uint64_t position = 0;    // among the log's windows, from 1 (kBeyondEnd: the first)
    std::uint64_t begin = 0;       // first byte
    std::uint64_t end = 0;         // one past the last byte
    std::string digest;            // kMismatch: the stream's, upper-case hex
    HashAlgorithm algorithm = HashAlgorithm::kMd5;  // kMismatch: the digest's
    WindowProblem problem = WindowProblem::kOutOfOrder;
    std::uint64_t count = 0;       // kBeyondEnd
    std::uint64_t stream_end = 0;  // kPastEnd, kBeyondEnd: bytes read
};

// A segment's verdict, once nothing more can change it: kMatch when every
// byte lies in windows that match (or the log has totals only), kMismatch
// when a window with bytes in it does not match or could not be checked,
// when it is a window the log names and holds no byte, or when it is the
// last and windows lie past its end; kNotInLog when some byte of it lies in
// no window, or it holds no byte and no window names it. A verdict that a
// later window turns into kMismatch is given again.
struct SegmentMark {
    std::size_t segment = 0;  // in the order started, from 0
    SegmentMatch match = SegmentMatch::kMatch;
};

class WindowMatcher {
public:
    // A log that holds faulty windows by the thousand is read on only as
    // the stream catches up with them, and its findings are taken as they
    // come, so that neither can fill the memory.
    static constexpr std::size_t kMostFaultyAhead = 4096;

    // `reader` gives the windows from the log's start; `totals_only`: the
    // log has no windows, only totals, so that no segment gets a mark.
    // `segment_paths`: the segments in their order, for windows the log
    // names by their file.
    WindowMatcher(HashLogReader& reader, bool totals_only, RecoveryRequest recovery,
                  const std::vector<std::string>& segment_paths);

    // The next segment begins at stream offset `offset`; its directory entry
    // says `expected_size` bytes.
    void start_segment(std::uint64_t offset, std::uint64_t expected_size);
    // The chunk about to be read at `offset`.
    ChunkPlan plan(std::uint64_t offset);
    // The segment ended at `offset` with this MD5. True when the window
    // engine's window ends here: the caller finishes the engine now and
    // hands its digest on after those finished before.
    bool end_segment(std::uint64_t offset, const std::string& segment_md5);
    // The engine's digests, in the order it finished its windows.
    void take_digest(const std::string& digest);
    // The stream ended at `offset` (after the last segment, or where the run
    // stopped): the windows not reached are said, and every verdict settles.
    // Windows that lie past the end of a stream read whole mark its last
    // segment MISMATCH; where the run `stopped` short, the segments not read
    // account for them. False while the log holds more of them than
    // findings are kept at once: take the findings, and call again with the
    // same offset.
    bool end_stream(std::uint64_t offset, bool stopped = false);

    // What was found since the last call, in the order found.
    std::vector<WindowFinding> take_findings();
    // Whether so many findings wait that they should be taken before the
    // next chunk.
    bool findings_waiting() const { return findings_.size() >= kMostFaultyAhead; }
    std::vector<SegmentMark> take_marks();
    // Whether a recovery command could not be written since the last call.
    bool take_batch_failure();

    // Every window whose digest was computed, as it is checked: its bytes
    // in the stream and the stream's digest of them, matching or not.
    struct CheckedWindow {
        std::uint64_t begin = 0;
        std::uint64_t end = 0;
        HashAlgorithm algorithm = HashAlgorithm::kMd5;
        const std::string& digest;
    };
    void on_checked(std::function<void(const CheckedWindow&)> call) { on_checked_ = std::move(call); }

private:
    static constexpr std::size_t kNoSegment = ~std::size_t{0};

    struct Tracked {
        std::uint64_t position = 0;
        Place begin_place;
        Place end_place;
        bool two_ends = false;       // ends at end_place.least or .most, both checked
        std::size_t segment = kNoSegment;  // the segment it is, named by the log
        HashAlgorithm algorithm = HashAlgorithm::kMd5;
        std::string hash;            // the log's digest of `algorithm`
        std::uint64_t begin = 0;     // pinned once started
        std::uint64_t end = 0;       // pinned when end_pinned
        bool end_pinned = false;
        bool reuse = false;          // the segment's MD5 is its digest
        bool peeked = false;         // two_ends: `peek` holds the digest up to end_place.least
        std::string peek;
    };
    struct Faulty {
        std::uint64_t position;
        std::uint64_t begin;
        std::uint64_t end;
        WindowProblem problem;
    };
    struct Segment {
        std::uint64_t begin = 0;
        std::uint64_t end = 0;
        bool ended = false;
        bool bad = false;
        bool gap = false;
        bool settled = false;
        SegmentMatch verdict = SegmentMatch::kMatch;
    };

    // Where the stream at an offset stands against a window's begin.
    enum class Reach : std::uint8_t { kAhead, kHere, kPassed };

    Tracked placed(const Window& window, std::uint64_t position) const;
    Tracked track(const Window& window, std::uint64_t position) const;
    Reach begin_reached(const Tracked& window, std::uint64_t offset) const;
    void pull(std::uint64_t offset);
    void reach(std::uint64_t offset);
    void take_faulty(std::uint64_t offset);
    void start_next(std::uint64_t offset);
    void start(Tracked& window, std::uint64_t offset);
    bool may_reuse(const Tracked& window) const;
    void resolve(const Tracked& window, const std::string& digest);
    void close_stream(std::uint64_t offset);
    void say_passed(const Tracked& window);
    void say_unreached(const Tracked& window, std::uint64_t stream_end);
    void past_end(const Tracked& window, std::uint64_t stream_end);
    void not_checked(std::uint64_t position, std::uint64_t begin, std::uint64_t end, WindowProblem problem);
    void count_beyond(std::uint64_t position, const Place& begin, const Place& end, std::uint64_t stream_end);
    void recover(std::uint64_t position, std::uint64_t begin, std::uint64_t end);
    void mark_bad(std::uint64_t begin, std::uint64_t end);
    void mark_gap(std::uint64_t begin, std::uint64_t end);
    void mark_segment_bad(std::size_t index);
    void settle();
    std::size_t segment_at(std::uint64_t offset) const;

    HashLogReader& reader_;
    bool totals_only_;
    RecoveryRequest recovery_;
    std::unordered_map<std::string, std::size_t> segment_named_;  // by folded file name

    Window window_;                 // room for the reader's next window
    bool reader_done_ = false;
    std::uint64_t pulled_ = 0;      // windows taken from the log
    std::deque<Tracked> ahead_;     // taken, in the stream's order, not started
    std::deque<Faulty> faulty_;     // taken, to be said once the stream reaches them
    bool open_ = false;             // `current_` is in flight
    Tracked current_;
    std::deque<Tracked> awaiting_;  // ended on the engine, digest to come

    std::vector<Segment> segments_;
    bool stream_ended_ = false;
    std::size_t settled_ = 0;       // segments before this one have their verdict
    bool in_segment_ = false;       // the last segment has not ended
    std::uint64_t expected_end_ = 0;  // of the segment being read, by its directory entry
    std::uint64_t covered_to_ = 0;  // windows started so far reach this far
    std::uint64_t bad_from_ = 0;    // bytes not yet read in [bad_from_, bad_to_) lie in bad windows
    std::uint64_t bad_to_ = 0;

    std::vector<WindowFinding> findings_;
    std::vector<SegmentMark> marks_;
    bool batch_failed_ = false;
    std::function<void(const CheckedWindow&)> on_checked_;
    WindowFinding beyond_;          // kBeyondEnd, gathered at the stream's end
};
