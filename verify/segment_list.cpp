#include "verify/segment_list.h"

#include <algorithm>
#include <iterator>

#include "verify/log_model.h"

std::string folded_base_name(std::string_view path) {
    std::string name(base_name(path));
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

namespace {

// FNV-1a, 64 bits: names that differ give different values but for a
// chance far below any count of names a list can hold.
std::uint64_t name_digest(std::string_view name) {
    std::uint64_t value = 0xcbf29ce484222325u;
    for (unsigned char c : name) {
        value ^= c;
        value *= 0x100000001b3u;
    }
    return value;
}

constexpr std::size_t kRecentSlots = std::size_t{1} << 16;  // a power of two

}  // namespace

// The names met lately are held in a small hash table, which is merged
// into the sorted ones when half full: few merges, and no memory but the
// values themselves.
bool DistinctNames::add(std::string_view folded) {
    std::uint64_t value = name_digest(folded);
    value += value == 0;  // 0 marks a free slot
    if (std::binary_search(kept_.begin(), kept_.end(), value)) return false;
    if (recent_.empty()) recent_.assign(kRecentSlots, 0);
    std::size_t slot = static_cast<std::size_t>(value) & (kRecentSlots - 1);
    while (recent_[slot] != 0) {
        if (recent_[slot] == value) return false;
        slot = (slot + 1) & (kRecentSlots - 1);
    }
    ++count_;
    if (kept_.size() + recent_count_ >= kMostKept) return true;
    recent_[slot] = value;
    if (++recent_count_ >= kRecentSlots / 2) merge_recent();
    return true;
}

void DistinctNames::merge_recent() {
    std::vector<std::uint64_t> recent;
    recent.reserve(recent_count_);
    for (std::uint64_t value : recent_) {
        if (value != 0) recent.push_back(value);
    }
    std::sort(recent.begin(), recent.end());
    // From the back, in place: kept_ grows once by what is added.
    std::size_t old_size = kept_.size();
    std::size_t size = old_size + recent.size();  // at most kMostKept
    if (kept_.capacity() < size) kept_.reserve(std::min(std::max(old_size * 2, size), kMostKept));
    kept_.resize(size);
    std::size_t from_kept = old_size;
    std::size_t from_recent = recent.size();
    for (std::size_t to = kept_.size(); from_recent > 0;) {
        if (from_kept > 0 && kept_[from_kept - 1] > recent[from_recent - 1]) {
            kept_[--to] = kept_[--from_kept];
        } else {
            kept_[--to] = recent[--from_recent];
        }
    }
    std::fill(recent_.begin(), recent_.end(), 0);
    recent_count_ = 0;
}

SegmentListMatch::SegmentListMatch(const std::vector<std::string>& matched)
    : matched_(matched) {
    // Two matches of one folded name (Windows never has them) are known by
    // the first, and a list that names one names both.
    for (std::size_t i = 0; i < matched.size(); ++i) segment_named_.emplace(folded_base_name(matched[i]), Named{i});
}

std::optional<std::size_t> SegmentListMatch::take(std::string_view listed) {
    std::string folded = folded_base_name(listed);
    auto named = segment_named_.find(folded);
    if (named != segment_named_.end()) {
        named->second.listed = true;
        return named->second.segment;
    }
    if (missing_names_.add(folded) && difference_.missing.size() < SegmentListDifference::kNamesKept) {
        difference_.missing.emplace_back(listed);
    }
    difference_.missing_count = missing_names_.count();
    return std::nullopt;
}

SegmentListDifference SegmentListMatch::difference() const {
    SegmentListDifference difference = difference_;
    for (std::size_t i = 0; i < matched_.size(); ++i) {
        if (!segment_named_.at(folded_base_name(matched_[i])).listed) difference.not_listed.push_back(matched_[i]);
    }
    return difference;
}

SegmentListDifference compare_segment_list(const std::vector<std::string>& listed,
                                           const std::vector<std::string>& matched) {
    SegmentListMatch match(matched);
    for (const std::string& name : listed) match.take(name);
    return match.difference();
}
