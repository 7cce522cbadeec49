// What a merge run writes, built from reference digests: the segment table
// on standard error and the report, with the clock readings masked.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tests/e2e/expected.h"
#include "tests/support/run_program.h"

namespace merge_expected {

enum class Mark { kNone, kMismatch, kNotInLog };

struct Segment {
    std::string name;                // as listed in the directory
    std::vector<std::uint8_t> data;  // empty for a directory
    Mark mark = Mark::kNone;
};

// Each reference digest costs a python3 start; segments repeat across runs.
inline std::string md5_of(const std::vector<std::uint8_t>& data) {
    static std::map<std::string, std::string> known;
    auto [place, added] = known.try_emplace(std::string(data.begin(), data.end()));
    if (added) place->second = reference_digests_of(data).md5;
    return place->second;
}

inline std::string right_aligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : blanks(width - text.size()) + text;
}

inline std::string grouped(std::uint64_t size) {
    std::string digits = std::to_string(size);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
        text.push_back(digits[i]);
    }
    return text;
}

// One segment's table line; `size` is what its directory entry said.
inline std::string status_line(const std::string& name, std::uint64_t size) {
    return "\n File: " + right_aligned(name, 15) + "  " + right_aligned(grouped(size), 14);
}

// The mark after the elapsed time, for a segment with `remaining` after it.
inline std::string status_mark(Mark mark, int remaining) {
    const char* tail = remaining > 0 ? "" : "  ";
    if (mark == Mark::kMismatch) return std::string("  MISMATCH") + tail;
    if (mark == Mark::kNotInLog) return std::string("  NOT IN HASHLOG") + tail;
    if (remaining == 0) return "";
    return "   " + std::to_string(remaining) + (remaining > 1 ? " files remain" : " file remains");
}

inline std::string status_head(std::size_t count) {
    return "\n   There are " + std::to_string(count) + " files to process\n" +
           "\n            File Name:       Size:        Process time\n";
}

inline const char* status_tail() { return "\b\b                 \n\n"; }

// The whole table of a run that read every segment, in sorted order.
inline std::string expected_status(const std::vector<Segment>& segments) {
    std::string status = status_head(segments.size());
    int remaining = static_cast<int>(segments.size());
    for (const Segment& s : segments) {
        --remaining;
        status += status_line(s.name, s.data.size());
        status += kMaskedStart + kMaskedElapsed;
        status += status_mark(s.mark, remaining);
    }
    return status + status_tail();
}

inline std::string segment_line(const std::string& name, const std::string& md5) {
    return name + blanks(name.size() <= 30 ? 30 - name.size() : 61) + " |  " + md5 + "\n";
}

inline std::string mark_line(const std::string& path, const std::string& md5, Mark mark) {
    if (mark == Mark::kMismatch) return "\n" + path + ": " + md5 + " MISMATCH\n";
    if (mark == Mark::kNotInLog) return "\n" + path + ": " + md5 + " NOT IN HASHLOG\n";
    return "";
}

// The segments joined, as the image was before it was split.
inline std::vector<std::uint8_t> joined(const std::vector<Segment>& segments) {
    std::vector<std::uint8_t> image;
    for (const Segment& segment : segments) image.insert(image.end(), segment.data.begin(), segment.data.end());
    return image;
}

// The report of a run that read every segment; each segment's path is the
// pattern's `prefix` in `dir` followed by the segment's extension.
inline std::string expected_report(const std::vector<Segment>& segments, const std::string& dir,
                                   const std::string& prefix, const Selection& selection) {
    std::string report;
    std::vector<std::uint8_t> stream;
    for (const Segment& s : segments) {
        std::string md5 = md5_of(s.data);
        std::size_t dot = s.name.rfind('.');
        std::string path = shown_path(dir + "/" + prefix + s.name.substr(dot == std::string::npos ? s.name.size() : dot));
        report += segment_line(s.name, md5) + mark_line(path, md5, s.mark);
        stream.insert(stream.end(), s.data.begin(), s.data.end());
    }
    return report + final_block(reference_digests_of(stream), selection);
}

// The table and the report of a run over `segments` (in their sorted order)
// with the pattern `dir`/image.*, with `warnings` after the count line and
// before the final block.
inline std::string status_with(const std::vector<Segment>& segments, const std::string& warnings) {
    std::string status = expected_status(segments);
    return status.insert(status.find("\n            File Name:"), warnings);
}

inline std::string report_with(const std::vector<Segment>& segments, const std::string& dir,
                               const std::string& warnings) {
    std::string report = expected_report(segments, dir, "image", {});
    return report.insert(report.find("FINAL MD5"), warnings);
}

inline void lay_out(const std::string& dir, const std::vector<Segment>& segments) {
    for (const Segment& s : segments) write_file(dir + "/" + s.name, s.data);
}

inline std::vector<std::string> merge_args(const std::string& pattern, const Selection& selection,
                                           const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"-m", pattern};
    for (const std::string& a : selection_args(selection)) args.push_back(a);
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Every file under `dir` by its path there: the MD5 of a regular file (one
// python3 run for all of them), the kind of anything else, which is not
// read (a named pipe would never end).
inline std::map<std::string, std::string> folder_digests(const std::string& dir) {
    std::map<std::string, std::string> kinds;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        std::string path = entry.path().string();
        if (entry.is_regular_file()) {
            files.push_back(path);
        } else {
            kinds[path] = entry.is_directory() ? "directory" : "not a regular file";
        }
    }
    std::vector<std::string> md5s = reference_md5s_of_files(files);
    for (std::size_t i = 0; i < files.size(); ++i) kinds[files[i]] = md5s[i];
    return kinds;
}

}  // namespace merge_expected
