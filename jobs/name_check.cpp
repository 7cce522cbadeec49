#include "jobs/name_check.h"

#include <map>

#include "jobs/report.h"
#include "verify/log_file.h"
#include "verify/log_reader.h"

// A file named on several lines is checked with MD5 where one of them
// gives MD5, as the other logs' windows are; else with the first.
NameCheck::NameCheck(HashLog& log, const std::vector<std::string>& names)
    : log_line_(hash_log_line(log.summary())) {
    std::map<std::string, Expected> by_name;
    std::vector<std::string> listed;  // every name the list gives, as written
    HashLogReader& reader = log.read_again();
    ListedFile file;
    while (reader.next_named_file(file)) {
        listed.push_back(file.name);
        Expected line{file.algorithm, upper(file.hash)};
        auto [known, added] = by_name.try_emplace(folded_base_name(file.name), line);
        if (!added && known->second.algorithm != HashAlgorithm::kMd5 && line.algorithm == HashAlgorithm::kMd5) {
            known->second = line;
        }
    }
    for (const std::string& name : names) {
        auto known = by_name.find(folded_base_name(name));
        if (known == by_name.end()) {
            expected_.emplace_back();
            continue;
        }
        expected_.push_back(known->second);
        needs_windows_ = needs_windows_ || known->second.algorithm != HashAlgorithm::kMd5;
    }
    difference_ = compare_segment_list(listed, names);
}

HeadLines NameCheck::head_lines() const { return {log_line_, segment_list_difference_lines(difference_)}; }

void NameCheck::start_segment(std::size_t index, std::uint64_t offset, std::uint64_t) {
    segment_ = index;
    segment_begin_ = offset;
}

WindowCuts::Cut NameCheck::next_chunk(std::uint64_t offset) {
    Cut cut;
    const std::optional<Expected>& expected = expected_[segment_];
    if (!expected || expected->algorithm == HashAlgorithm::kMd5) return cut;
    cut.step.start = offset == segment_begin_;
    cut.step.feed = true;
    cut.step.algorithm = expected->algorithm;
    return cut;
}

// A segment's window ends with the segment, so its digest comes last.
void NameCheck::windows_finished(const std::vector<std::string>& digests) {
    finished_.insert(finished_.end(), digests.begin(), digests.end());
}

SegmentVerdict NameCheck::end_segment(StreamFeeder& feeder, const Md5Text& md5, bool) {
    SegmentVerdict verdict;
    verdict.match = match_of(feeder, md5);
    marks_.push_back(verdict.match);
    return verdict;
}

SegmentMatch NameCheck::match_of(StreamFeeder& feeder, const Md5Text& md5) {
    const std::optional<Expected>& expected = expected_[segment_];
    if (!expected) return SegmentMatch::kNotInLog;
    std::string digest = md5.data();
    if (expected->algorithm != HashAlgorithm::kMd5) {
        // A segment of no bytes never started its window.
        if (feeder.stream_bytes() > segment_begin_) {
            windows_finished(feeder.window_digests(true));
            digest = finished_.back();
            finished_.clear();
        } else {
            digest = DigestRun::window_digest_of_nothing(expected->algorithm);
        }
    }
    return digest == expected->hash ? SegmentMatch::kMatch : SegmentMatch::kMismatch;
}

void NameCheck::count_verdicts(VerificationCounts& counts, const DigestTexts&, bool) const {
    for (SegmentMatch mark : marks_) count_match(mark, counts);
}
