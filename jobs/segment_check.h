// How merge mode checks its segments against the hash log: one class per
// way of checking (by line number, by file name, by windows, by totals
// only, and none for a run without a log), chosen once from the table of
// log kinds. Merge mode asks every check the same questions, in the order
// it reads the segments, so that it never asks which kind of log it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "digest/md5.h"
#include "jobs/run_settings.h"
#include "jobs/verdict.h"
#include "stream/feeder.h"
#include "verify/log_model.h"

class HashLog;
class LiveLine;

// What the check makes of a segment once it is read.
struct SegmentVerdict {
    SegmentMatch match = SegmentMatch::kMatch;
    bool batch_failed = false;  // a recovery command was due and could not be written
    bool reported = false;      // the mark went to the report already, as it settled
};

// What the check says before the segment table.
struct HeadLines {
    std::string log;       // what was read ("\nHash log: ...\n"): the report only
    std::string segments;  // the log's list of segment files against the matches: both streams
};

class SegmentCheck {
public:
    virtual ~SegmentCheck() = default;

    virtual HeadLines head_lines() const { return {}; }
    // A warning when the log speaks of more segments than the `segments`
    // matched; "" when it does not.
    virtual std::string count_warning(std::size_t) { return ""; }
    // Whether the stream's window engine must run for the check, and where
    // the feeder cuts the chunks for it (null: anywhere).
    virtual bool needs_window_engine() const { return false; }
    virtual WindowCuts* cuts() { return nullptr; }

    // Segment `index` (from 0) begins `offset` bytes into the stream; its
    // directory entry says `listed_size` bytes.
    virtual void start_segment(std::size_t /*index*/, std::uint64_t /*offset*/, std::uint64_t /*listed_size*/) {}
    // The segment ended (its line is in the report) with this MD5; `last`:
    // the stream ends with it.
    virtual SegmentVerdict end_segment(StreamFeeder& feeder, const Md5Text& md5, bool last) = 0;
    // The stream ended `offset` bytes in: after the last segment, or where
    // the run stopped. True when a recovery command was due and could not
    // be written.
    virtual bool end_stream(std::uint64_t /*offset*/) { return false; }

    // Said in the report after the run's warnings, before the final block.
    virtual std::string notes() const { return ""; }
    // After the final block: the log's totals against the final digests.
    virtual std::string total_lines(const DigestTexts&, std::uint64_t /*stream_bytes*/, bool /*read_whole*/) {
        return "";
    }
    // The segments' marks and the totals' verdicts; `counts.segments` and
    // `counts.not_read` are the caller's.
    virtual void count_verdicts(VerificationCounts&, const DigestTexts&, bool /*read_whole*/) const {}
    // The status stream's last line.
    virtual std::string verdict_line(const VerificationCounts& counts) const {
        return verification_verdict(counts);
    }
    // Whether the run cannot stand as checked: the segments are not the ones
    // the log describes, or the log asked for could not be read.
    virtual bool in_doubt() const { return false; }
};

// The check for the log of this run: `log` is the one -v named, null when it
// could not be opened. `paths` and `names` are the segments' paths and file
// names in the order they are read; both must outlive the check, as must
// `out` and `live` (the progress line that what it writes takes off the
// screen first).
std::unique_ptr<SegmentCheck> make_segment_check(const RunSettings& settings, HashLog* log,
                                                 const std::vector<std::string>& paths,
                                                 const std::vector<std::string>& names, RunOutput& out,
                                                 LiveLine* live);
