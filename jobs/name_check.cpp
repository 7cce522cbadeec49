#include "jobs/name_check.h"

#include <unordered_map>
#include <utility>

#include "jobs/report.h"
#include "verify/log_file.h"
#include "verify/log_reader.h"

NameCheck::NameCheck(HashLog& log, const ListedImage& image)
    : log_line_(hash_log_line(log.summary())), image_(image), lines_(image.names.size()) {
    SegmentListMatch match(image.names);
    HashLogReader& reader = log.read_again();
    ListedFile file;
    while (reader.next_named_file(file)) {
        std::optional<std::size_t> segment = match.take(file.name);
        if (segment) take_line(lines_[*segment], file);
    }
    difference_ = match.difference();
    // Matches of one name but for letter case are each named by its lines.
    std::unordered_map<std::string, std::size_t> first_of;
    for (std::size_t i = 0; i < image.names.size(); ++i) {
        auto [first, inserted] = first_of.emplace(folded_base_name(image.names[i]), i);
        if (!inserted) lines_[i] = lines_[first->second];
        needs_windows_ = needs_windows_ || lines_[i].windowed;
    }
}

void NameCheck::take_line(Lines& lines, const ListedFile& file) {
    lines.named = true;
    std::string& hash = lines.hashes[algorithm_index(file.algorithm)];
    std::string given = upper(file.hash);
    if (hash.empty()) {
        hash = std::move(given);
    } else if (hash != given) {
        lines.conflicting |= 1u << algorithm_index(file.algorithm);
    }
    if (file.algorithm != HashAlgorithm::kMd5 && !lines.windowed) lines.windowed = file.algorithm;
}

HeadLines NameCheck::head_lines() const { return {log_line_, segment_list_difference_lines(difference_)}; }

void NameCheck::start_segment(std::size_t index, std::uint64_t offset, std::uint64_t) {
    segment_ = index;
    segment_begin_ = offset;
}

WindowCuts::Cut NameCheck::next_chunk(std::uint64_t offset) {
    Cut cut;
    const std::optional<HashAlgorithm>& windowed = lines_[segment_].windowed;
    if (!windowed) return cut;
    cut.step.start = offset == segment_begin_;
    cut.step.feed = true;
    cut.step.algorithm = *windowed;
    return cut;
}

// A segment's window ends with the segment, so its digest comes last.
void NameCheck::windows_finished(const std::vector<std::string>& digests) {
    finished_.insert(finished_.end(), digests.begin(), digests.end());
}

std::string NameCheck::windowed_digest(StreamFeeder& feeder, HashAlgorithm algorithm) {
    // A segment of no bytes never started its window.
    if (feeder.stream_bytes() == segment_begin_) return DigestRun::window_digest_of_nothing(algorithm);
    windows_finished(feeder.window_digests(true));
    std::string digest = finished_.back();
    finished_.clear();
    return digest;
}

// The segment matches when every line that names it does: lines of one
// algorithm that give two digests cannot all match. A line of a digest
// neither computed is said in the report.
SegmentVerdict NameCheck::end_segment(StreamFeeder& feeder, const Md5Text& md5, bool) {
    const Lines& lines = lines_[segment_];
    const std::string& path = image_.paths[segment_];
    SegmentVerdict verdict;
    verdict.own_lines = true;
    verdict.match = lines.named ? SegmentMatch::kMatch : SegmentMatch::kNotInLog;
    std::string windowed = lines.windowed ? windowed_digest(feeder, *lines.windowed) : "";
    std::string unchecked;
    for (const AlgorithmRow& row : kAlgorithmTable) {
        const std::string& hash = lines.hashes[algorithm_index(row.algorithm)];
        if (hash.empty()) continue;
        bool md5_line = row.algorithm == HashAlgorithm::kMd5;
        if ((lines.conflicting >> algorithm_index(row.algorithm)) & 1u) {
            verdict.match = SegmentMatch::kMismatch;
        } else if (!md5_line && row.algorithm != lines.windowed) {
            ++not_checked_;
            unchecked += segment_note(path, std::string(algorithm_name(row.algorithm)) +
                                                " NOT CHECKED: ONE DIGEST BESIDES MD5 PER SEGMENT");
        } else {
            bool same = hash == (md5_line ? std::string(md5.data()) : windowed);
            if (!same) verdict.match = SegmentMatch::kMismatch;
            if (row.algorithm == HashAlgorithm::kSha512) {
                ++sha512_checked_;
                if (same) ++sha512_matched_;
            }
        }
    }
    verdict.report = segment_mark_line(path, md5.data(), verdict.match) + unchecked;
    marks_.push_back(verdict.match);
    return verdict;
}

std::string NameCheck::other_algorithm_note() const {
    if (sha512_checked_ == 0 || sha512_matched_ > 0) return "";
    return "\nNOTE: no SHA-512 digest of the list matches; it may be of another 512-bit algorithm (BLAKE2b, as "
           "b2sum writes)\n";
}

void NameCheck::count_verdicts(VerificationCounts& counts, const FinalDigests&, bool) const {
    for (SegmentMatch mark : marks_) count_match(mark, counts);
    counts.missing = static_cast<std::int64_t>(difference_.missing_count);
    counts.not_checked = not_checked_;
}
