// A log that lists the image's segment files by name (FTK Imager's segment
// list) against the files a merge pattern matched. The log names them by
// full Windows path; a segment is known by its base name, letter case
// ignored as Windows ignores it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct SegmentListDifference {
    std::vector<std::string> missing;     // names the log lists that no match has, as the log writes them
    std::vector<std::string> not_listed;  // matches the log does not list, as given

    bool empty() const { return missing.empty() && not_listed.empty(); }
};

// The name a segment is known by: the base name of `path`, ASCII letters
// folded (the names imaging tools give their segments).
std::string folded_base_name(std::string_view path);

// `listed`: the names in the log's order; `matched`: the segments' file
// names in their order. Each side's leftovers come out in that side's order.
SegmentListDifference compare_segment_list(const std::vector<std::string>& listed,
                                           const std::vector<std::string>& matched);
