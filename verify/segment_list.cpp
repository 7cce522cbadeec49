#include "verify/segment_list.h"

#include <set>
#include <string_view>

#include "verify/log_model.h"

std::string folded_base_name(std::string_view path) {
    std::string name(base_name(path));
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

namespace {

std::set<std::string> folded_names(const std::vector<std::string>& names) {
    std::set<std::string> folded;
    for (const std::string& name : names) folded.insert(folded_base_name(name));
    return folded;
}

}  // namespace

SegmentListDifference compare_segment_list(const std::vector<std::string>& listed,
                                           const std::vector<std::string>& matched) {
    std::set<std::string> in_log = folded_names(listed);
    std::set<std::string> on_disk = folded_names(matched);
    SegmentListDifference difference;
    for (const std::string& name : listed) {
        if (!on_disk.contains(folded_base_name(name))) difference.missing.push_back(name);
    }
    for (const std::string& name : matched) {
        if (!in_log.contains(folded_base_name(name))) difference.not_listed.push_back(name);
    }
    return difference;
}
