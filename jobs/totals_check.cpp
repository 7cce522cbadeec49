#include "jobs/totals_check.h"

#include <optional>

#include "jobs/escaped_name.h"
#include "jobs/report.h"
#include "verify/log_file.h"
#include "verify/log_reader.h"

namespace {

bool is_checksum_list(const HashLog& log) { return log_kind(log.summary().kind).check == LogCheck::kByFileName; }

}  // namespace

bool TotalsCheck::lists_whole_image(HashLog& log, const std::vector<std::string>& names) {
    if (!is_checksum_list(log) || log.summary().files != 1) return false;
    ListedFile file;
    if (!log.read_again().next_named_file(file)) return false;
    SegmentListMatch match(names);
    return !match.take(file.name);
}

// The log is read to its end at once: what it vouches for is known only
// there.
TotalsCheck::TotalsCheck(HashLog& log, const std::vector<std::string>& names)
    : log_line_(hash_log_line(log.summary())),
      names_files_(!is_checksum_list(log) && log_kind(log.summary().kind).names_files),
      total_algorithms_(log.summary().total_algorithms) {
    HashLogReader& reader = log.read_again();
    std::optional<SegmentListMatch> match;
    if (names_files_) match.emplace(names);
    bool list = is_checksum_list(log);
    std::string image_file;  // the one file a checksum list names
    ListedFile file;
    while (reader.next_named_file(file)) {
        if (match) match->take(file.name);
        if (!list) continue;
        if (image_file.empty()) image_file = file.name;
        take_list_line(file);
    }
    reader.read_to_end();
    if (match) difference_ = match->difference();
    image_differs_ = !difference_.empty();
    if (list) {
        total_algorithms_ = log.summary().algorithms;
        log_line_ = hash_log_line(log.summary(), "totals of " + escaped_name(image_file));
    } else {
        totals_ = reader.totals();
    }
    length_ = reader.expected_length();
}

// A line of the list is the image's digest of its algorithm; two lines
// that give two digests of one algorithm vouch for nothing.
void TotalsCheck::take_list_line(const ListedFile& file) {
    Total& total = totals_[algorithm_index(file.algorithm)];
    std::string hash = upper(file.hash);
    if (total.hash.empty()) {
        total.hash = hash;
    } else if (total.hash != hash) {
        total.conflicting = true;
    }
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
    counts.missing = static_cast<std::int64_t>(difference_.missing_count);
    counts.not_listed = static_cast<std::int64_t>(difference_.not_listed.size());
    counts.length_mismatch = length_differs_ ? 1 : 0;
    counts.totals = total_verdicts(check_totals(totals_, digests), read_whole);
}

bool TotalsCheck::in_doubt() const {
    for (const Total& total : totals_) {
        if (total.conflicting) return true;
    }
    return image_differs_;
}
