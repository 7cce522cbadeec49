#include "jobs/file_list_check.h"

#include "jobs/escaped_name.h"
#include "jobs/report.h"
#include "verify/log_file.h"
#include "verify/log_reader.h"
#include "verify/segment_list.h"

FileListCheck::FileListCheck(HashLog& log) : head_line_(hash_log_line(log.summary())) {
    HashLogReader& reader = log.read_again();
    ListedFile file;
    while (reader.next_named_file(file)) {
        auto [place, added] = by_name_.try_emplace(folded_base_name(file.name), listed_.size());
        if (added) listed_.push_back(Listed{file.name, {}, false});
        if (file.hash.empty()) continue;
        listed_[place->second].lines.push_back({file.algorithm, upper(file.hash)});
        algorithms_ |= 1u << algorithm_index(file.algorithm);
    }
}

// A file matches when every line that names it does; the first line that
// does not gives the digest the mismatch line shows.
std::string FileListCheck::check_file(const std::string& path, const DigestTexts& digests) {
    ++counts_.items;
    auto known = by_name_.find(folded_base_name(path));
    if (known == by_name_.end() || listed_[known->second].lines.empty()) {
        if (known != by_name_.end()) listed_[known->second].seen = true;
        ++counts_.not_in_log;
        return segment_note(path, "NOT IN HASHLOG");
    }
    Listed& listed = listed_[known->second];
    listed.seen = true;
    for (const Expected& line : listed.lines) {
        const std::string& ours = digests[line.algorithm];
        if (line.hash != ours) {
            ++counts_.mismatched;
            return segment_note(path, ours + " MISMATCH");
        }
    }
    ++counts_.matched;
    return "";
}

void FileListCheck::count_unread(const std::string& path) {
    ++counts_.items;
    ++counts_.not_read;
    auto known = by_name_.find(folded_base_name(path));
    if (known != by_name_.end()) listed_[known->second].seen = true;
}

std::string FileListCheck::missing_lines() const {
    std::string lines;
    for (const Listed& listed : listed_) {
        if (!listed.seen) lines += "\nFILE MISSING: " + escaped_name(listed.name) + "\n";
    }
    return lines;
}

VerificationCounts FileListCheck::counts() const {
    VerificationCounts counts = counts_;
    for (const Listed& listed : listed_) counts.missing += listed.seen ? 0 : 1;
    return counts;
}
