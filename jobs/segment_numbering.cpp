#include "jobs/segment_numbering.h"

#include <algorithm>
#include <map>

#include "jobs/escaped_name.h"
#include "verify/log_file.h"

namespace {

// The number after `digits`, in as many digits (leading zeros kept); ""
// when it needs one more digit (999).
std::string next_number(std::string digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    return "";
}

std::string not_numbered_warning(const ListedSegment& segment) {
    return "WARNING: " + escaped_name(segment.name) + " is not numbered like the other segments";
}

// `before` and `after` are numbered, of one width, and `after` is the
// greater: a warning when numbers lie between them.
std::string gap_warning(const ListedSegment& before, const ListedSegment& after) {
    std::string next = next_number(before.extension.substr(1));
    if (before.extension == after.extension || "." + next == after.extension) return "";
    std::string missing = before.name.substr(0, before.name.size() - before.extension.size()) + "." + next;
    return "WARNING: " + escaped_name(missing) + " is missing: the numbering jumps from " + before.extension +
           " to " + after.extension;
}

bool is_blank(const std::string& line) {
    return line.find_first_not_of(" \t\r\f\v") == std::string::npos;
}

}  // namespace

bool is_numbered(const std::string& extension) {
    return extension.size() > 1 && extension[0] == '.' &&
           std::all_of(extension.begin() + 1, extension.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> numbering_warnings(const std::vector<ListedSegment>& segments) {
    std::vector<std::string> warnings;
    std::size_t numbered = static_cast<std::size_t>(std::count_if(
        segments.begin(), segments.end(), [](const ListedSegment& s) { return is_numbered(s.extension); }));
    // A tie counts as numbered: one segment with its log beside it
    // (image.001, image.log) is the commonest case of all.
    if (numbered > 0 && numbered * 2 >= segments.size()) {
        for (const ListedSegment& segment : segments) {
            if (!is_numbered(segment.extension)) warnings.push_back(not_numbered_warning(segment));
        }
    }
    // In byte order, extensions of one width are also in numeric order, but
    // those of other widths may stand between them (.1, .10, .2).
    std::map<std::size_t, const ListedSegment*> last_of_width;
    for (const ListedSegment& segment : segments) {
        if (!is_numbered(segment.extension)) continue;
        const ListedSegment*& last = last_of_width[segment.extension.size()];
        if (last) {
            std::string gap = gap_warning(*last, segment);
            if (!gap.empty()) warnings.push_back(gap);
        }
        last = &segment;
    }
    return warnings;
}

std::int64_t hash_log_lines(HashLog& log) {
    std::int64_t last_filled = 0;
    std::string line;
    for (std::int64_t k = 1; log.read_line(k, line); ++k) {
        if (!is_blank(line)) last_filled = k;
    }
    return last_filled;
}

std::string log_length_warning(std::int64_t log_lines, std::int64_t segments) {
    if (log_lines <= segments) return "";
    return "WARNING: the hash log has " + std::to_string(log_lines) + " lines, the image " +
           std::to_string(segments) + (segments == 1 ? " segment" : " segments");
}
