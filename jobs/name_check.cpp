#include "jobs/name_check.h"

#include <map>

#include "jobs/report.h"
#include "verify/log_file.h"
#include "verify/log_reader.h"

NameCheck::NameCheck(HashLog& log, const ListedImage& image)
    : log_line_(hash_log_line(log.summary())), image_(image) {
    std::map<std::string, Lines> by_name;
    std::vector<std::string> listed;  // every name the list gives, as written
    HashLogReader& reader = log.read_again();
    ListedFile file;
    while (reader.next_named_file(file)) {
        listed.push_back(file.name);
        Lines& lines = by_name[folded_base_name(file.name)];
        lines.expected.push_back({file.algorithm, upper(file.hash)});
        if (file.algorithm != HashAlgorithm::kMd5 && !lines.windowed) lines.windowed = file.algorithm;
    }
    for (const std::string& name : image.names) {
        auto known = by_name.find(folded_base_name(name));
        lines_.push_back(known == by_name.end() ? Lines{} : known->second);
        needs_windows_ = needs_windows_ || lines_.back().windowed;
    }
    difference_ = compare_segment_list(listed, image.names);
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

// The segment matches when every line that names it does; a line of a
// digest neither computed is said in the report.
SegmentVerdict NameCheck::end_segment(StreamFeeder& feeder, const Md5Text& md5, bool) {
    const Lines& lines = lines_[segment_];
    const std::string& path = image_.paths[segment_];
    SegmentVerdict verdict;
    verdict.own_lines = true;
    verdict.match = lines.expected.empty() ? SegmentMatch::kNotInLog : SegmentMatch::kMatch;
    std::string windowed = lines.windowed ? windowed_digest(feeder, *lines.windowed) : "";
    std::string unchecked;
    for (const Expected& line : lines.expected) {
        bool md5_line = line.algorithm == HashAlgorithm::kMd5;
        if (!md5_line && line.algorithm != lines.windowed) {
            ++not_checked_;
            unchecked += segment_note(path, std::string(algorithm_name(line.algorithm)) +
                                                " NOT CHECKED: ONE DIGEST BESIDES MD5 PER SEGMENT");
            continue;
        }
        if (line.hash != (md5_line ? std::string(md5.data()) : windowed)) verdict.match = SegmentMatch::kMismatch;
    }
    verdict.report = segment_mark_line(path, md5.data(), verdict.match) + unchecked;
    marks_.push_back(verdict.match);
    return verdict;
}

void NameCheck::count_verdicts(VerificationCounts& counts, const FinalDigests&, bool) const {
    for (SegmentMatch mark : marks_) count_match(mark, counts);
    counts.missing = static_cast<std::int64_t>(difference_.missing.size());
    counts.not_checked = not_checked_;
}
