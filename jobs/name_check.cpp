#include "jobs/name_check.h"

#include <map>

#include "jobs/report.h"
#include "verify/log_reader.h"
#include "verify/segment_list.h"

// A file named on several lines is checked with MD5 where one of them
// gives MD5, as the other logs' windows are; else with the first.
NameCheck::NameCheck(HashLog& log, const std::vector<std::string>& names) {
    std::map<std::string, Expected> by_name;
    HashLogReader& reader = log.read_again();
    ListedFile file;
    while (reader.next_named_file(file)) {
        listed_.push_back(file.name);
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
    difference_ = compare_segment_list(listed_, names);
}

std::string NameCheck::segment_list_lines() const { return segment_list_difference_lines(difference_); }

void NameCheck::start_segment(std::size_t index, std::uint64_t offset) {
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

SegmentMatch NameCheck::end_segment(StreamFeeder& feeder, const Md5Text& md5) {
    const std::optional<Expected>& expected = expected_[segment_];
    if (!expected) return SegmentMatch::kNotInLog;
    std::string digest = md5.data();
    if (expected->algorithm != HashAlgorithm::kMd5) {
        // A segment of no bytes never started its window.
        bool read_some = feeder.stream_bytes() > segment_begin_;
        digest = read_some ? feeder.window_digests(true).back() : DigestRun::window_digest_of_nothing(expected->algorithm);
    }
    return digest == expected->hash ? SegmentMatch::kMatch : SegmentMatch::kMismatch;
}
