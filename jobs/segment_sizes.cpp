#include "jobs/segment_sizes.h"

#include <cstdint>
#include <map>

#include "digest/text.h"
#include "jobs/escaped_name.h"

namespace {

std::string size_text(std::uint64_t size) { return count_text(static_cast<std::int64_t>(size)); }

// The size most segments before the last have, empty ones left out; the
// larger of two sizes that are as common, since a piece cut short is the
// likelier fault. 0 when all of them are empty.
std::uint64_t piece_size(const std::vector<ListedSegment>& segments) {
    std::map<std::uint64_t, std::size_t> counts;
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        if (segments[i].size > 0) ++counts[segments[i].size];
    }
    std::uint64_t size = 0;
    std::size_t most = 0;
    for (const auto& [candidate, count] : counts) {  // ascending: a tie goes to the larger
        if (count >= most) {
            size = candidate;
            most = count;
        }
    }
    return size;
}

// ", the segments before and after it 5,242,880", or each neighbour apart
// when their sizes differ; the first segment has only the one after it.
std::string neighbours_text(const std::vector<ListedSegment>& segments, std::size_t index) {
    std::string after = size_text(segments[index + 1].size);
    if (index == 0) return ", the segment after it " + after;
    std::string before = size_text(segments[index - 1].size);
    if (before == after) return ", the segments before and after it " + after;
    return ", the segment before it " + before + " and the one after it " + after;
}

}  // namespace

std::vector<std::string> size_warnings(const std::vector<ListedSegment>& segments) {
    std::vector<std::string> warnings;
    std::uint64_t expected = piece_size(segments);
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        const ListedSegment& segment = segments[i];
        std::string name = escaped_name(segment.name);
        if (segment.size == 0) {
            warnings.push_back("WARNING: " + name + " is empty");
        } else if (segment.size != expected) {
            warnings.push_back("WARNING: " + name + " holds " + size_text(segment.size) +
                               (segment.size == 1 ? " byte" : " bytes") + neighbours_text(segments, i));
        }
    }
    return warnings;
}
