#include "jobs/totals_check.h"

#include "jobs/report.h"
#include "verify/log_file.h"
#include "verify/log_reader.h"

// The log is read to its end at once: what it vouches for is known only
// there.
TotalsCheck::TotalsCheck(HashLog& log, const std::vector<std::string>& names)
    : log_line_(hash_log_line(log.summary())),
      names_files_(log_kind(log.summary().kind).names_files),
      total_algorithms_(log.summary().total_algorithms) {
    HashLogReader& reader = log.read_again();
    std::vector<std::string> listed;  // the segment files the log lists, as it writes them
    ListedFile file;
    while (reader.next_named_file(file)) listed.push_back(file.name);
    reader.read_to_end();
    if (names_files_) difference_ = compare_segment_list(listed, names);
    image_differs_ = !difference_.empty();
    totals_ = reader.totals();
    length_ = reader.expected_length();
}

HeadLines TotalsCheck::head_lines() const { return {log_line_, segment_list_difference_lines(difference_)}; }

SegmentVerdict TotalsCheck::end_segment(StreamFeeder&, const Md5Text&, bool) { return SegmentVerdict{}; }

std::string TotalsCheck::total_lines(const FinalDigests& digests, std::uint64_t stream_bytes, bool read_whole) {
    std::string lines;
    if (names_files_ && read_whole && length_.known && length_.bytes != stream_bytes) {
        image_differs_ = true;
        length_differs_ = true;
        lines += length_mismatch_line(length_, stream_bytes);
    }
    return lines + ::total_lines(check_totals(totals_, digests), read_whole);
}

void TotalsCheck::count_verdicts(VerificationCounts& counts, const FinalDigests& digests, bool read_whole) const {
    counts.items_checked = false;
    counts.missing = static_cast<std::int64_t>(difference_.missing.size());
    counts.not_listed = static_cast<std::int64_t>(difference_.not_listed.size());
    counts.length_mismatch = length_differs_ ? 1 : 0;
    counts.totals = total_verdicts(check_totals(totals_, digests), read_whole);
}
