#include "jobs/segment_check.h"

#include <utility>

#include "jobs/escaped_name.h"
#include "jobs/line_check.h"
#include "jobs/name_check.h"
#include "jobs/report.h"
#include "jobs/totals_check.h"
#include "jobs/window_check.h"
#include "verify/log_file.h"

namespace {

// A run without a log to check against: every segment passes unmarked.
// When -v named a log that could not be read, the run says that nothing
// was verified, in the report and as the status stream's last line, and
// cannot stand as checked.
class NoCheck : public SegmentCheck {
public:
    explicit NoCheck(std::string not_verified) : not_verified_(std::move(not_verified)) {}

    SegmentVerdict end_segment(StreamFeeder&, const Md5Text&, bool) override { return SegmentVerdict{}; }
    std::string notes() const override { return not_verified_.empty() ? "" : "\n" + not_verified_; }
    std::string verdict_line(const VerificationCounts&) const override { return not_verified_; }
    bool verdict_in_report() const override { return false; }
    bool in_doubt() const override { return !not_verified_.empty(); }

private:
    std::string not_verified_;  // the line that says why, or "" without -v
};

constexpr std::uint64_t kSectorBytes = 512;

// Pipe lines without a line number are byte windows when, read as bytes,
// they reach the end of the image or pass it (the image is short), or end
// in its last segment where their numbers read as 512-byte sectors would
// not end with the image. Otherwise they are sectors, as the usage screen
// writes them ("0 | 79" for 40,960 bytes), or fit neither reading, and
// line k belongs to segment k.
bool pipe_lines_are_byte_windows(const LogSummary& summary, const ListedImage& image) {
    std::uint64_t end = summary.furthest_end;  // one past the last byte, read as bytes
    if (end >= image.bytes) return true;
    bool sectors_fit = end > 0 && (end - 1) * kSectorBytes < image.bytes && image.bytes <= end * kSectorBytes;
    return end > image.bytes - image.last_bytes && !sectors_fit;
}

// How the log's segments are checked: by the table of log kinds, but pipe
// lines that are not byte windows by their line positions.
LogCheck check_of(const LogSummary& summary, const ListedImage& image) {
    if (summary.kind == LogKind::kPipe && summary.windows > 0 && !pipe_lines_are_byte_windows(summary, image)) {
        return LogCheck::kByLineNumber;
    }
    return log_kind(summary.kind).check;
}

}  // namespace

std::unique_ptr<SegmentCheck> make_segment_check(const RunSettings& settings, HashLog* log, const ListedImage& image,
                                                 RunOutput& out, LiveLine* live) {
    if (!log || log->refused()) return std::make_unique<NoCheck>(not_verified_line(settings, log));
    RecoveryRequest recovery{settings.recovery_on != 0, settings.recovery_name};
    switch (check_of(log->summary(), image)) {
    case LogCheck::kByLineNumber: return std::make_unique<LineCheck>(*log, recovery);
    case LogCheck::kByFileName:
        if (TotalsCheck::lists_whole_image(*log, image.names)) return std::make_unique<TotalsCheck>(*log, image.names);
        return std::make_unique<NameCheck>(*log, image);
    case LogCheck::kByWindows: return std::make_unique<WindowCheck>(*log, recovery, image.paths, out, live);
    case LogCheck::kTotalsOnly: return std::make_unique<TotalsCheck>(*log, image.names);
    }
    return std::make_unique<NoCheck>("");
}
