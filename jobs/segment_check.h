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
#include "jobs/dfxml.h"
#include "jobs/report.h"
#include "jobs/run_settings.h"
#include "jobs/verdict.h"
#include "stream/feeder.h"
#include "verify/log_model.h"

class HashLog;
class LiveLine;

// What the check makes of a segment once it is read.
// Its report lines follow its status mark.
struct SegmentVerdict {
    SegmentMatch match = SegmentMatch::kMatch;
    bool batch_failed = false;  // a recovery command was due and could not be written
    // The check writes the report's lines itself: `report` holds those due
    // now (findings, and marks as they settle). Otherwise the segment's
    // mark line follows from `match`.
    bool own_lines = false;
    std::string report;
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
    // The algorithms the log gives the whole image's digest of (1 << index
    // each), which the stream computes whether the options ask for them or
    // not.
    virtual unsigned total_algorithms() const { return 0; }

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
    virtual std::string total_lines(const FinalDigests&, std::uint64_t /*stream_bytes*/, bool /*read_whole*/) {
        return "";
    }
    // The segments' marks, the findings and the totals' verdicts;
    // `counts.items` and `counts.not_read` are the caller's.
    virtual void count_verdicts(VerificationCounts&, const FinalDigests&, bool /*read_whole*/) const {}
    // What the status stream says after the segment table, before the
    // verdict: findings that the segments' marks do not show.
    virtual std::string status_notes() const { return ""; }
    // The log's windows whose digests the run computed, each with its bytes
    // and the stream's digest of them, for the DFXML document.
    virtual std::vector<DfxmlByteRun> checked_windows() const { return {}; }
    // The status stream's last line, and the report's.
    virtual std::string verdict_line(const VerificationCounts& counts) const {
        return verification_verdict(counts);
    }
    // Whether the report ends with the verdict line too.
    virtual bool verdict_in_report() const { return true; }
    // Whether the run cannot stand as checked: the segments are not the ones
    // the log describes, or the log asked for could not be read.
    virtual bool in_doubt() const { return false; }
};

// The segments of a run as the listing gives them, in the order they are
// read.
struct ListedImage {
    std::vector<std::string> paths;
    std::vector<std::string> names;  // file names
    std::uint64_t bytes = 0;         // the sum of their listed sizes
    std::uint64_t last_bytes = 0;    // the last one's listed size
};

// The check for the log of this run: `log` is the one -v named, null when it
// could not be opened. `image` must outlive the check, as must `out` and
// `live` (the progress line that what it writes takes off the screen
// first).
std::unique_ptr<SegmentCheck> make_segment_check(const RunSettings& settings, HashLog* log, const ListedImage& image,
                                                 RunOutput& out, LiveLine* live);
