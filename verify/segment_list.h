// A log that lists files by name (FTK Imager's segment list, a checksum
// list) against the files a merge pattern matched. The log names them by
// full path, Windows or POSIX; a segment is known by its base name, letter
// case ignored as Windows ignores it. A list is taken one name at a time
// and never held whole: a hostile list of millions of names is compared in
// little memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The name a segment is known by: the base name of `path`, ASCII letters
// folded (the names imaging tools give their segments).
std::string folded_base_name(std::string_view path);

// How many different names a list gives, told by a 64-bit digest of each
// folded name. Exact up to kMostKept names (more than any image has
// segments); past them a name not among the first kMostKept counts each
// time it is listed, so that memory stays bounded.
class DistinctNames {
public:
    static constexpr std::size_t kMostKept = std::size_t{1} << 20;

    // Whether `folded` is new; it is counted if so.
    bool add(std::string_view folded);
    std::uint64_t count() const { return count_; }

private:
    void merge_recent();

    std::vector<std::uint64_t> kept_;    // sorted
    std::vector<std::uint64_t> recent_;  // open addressing, 0 for none; merged into kept_ half full
    std::size_t recent_count_ = 0;
    std::uint64_t count_ = 0;
};

struct SegmentListDifference {
    // How many names the list holds that no match has, each once, and the
    // first kNamesKept of them as the log writes them, in the log's order.
    static constexpr std::size_t kNamesKept = 100;
    std::uint64_t missing_count = 0;
    std::vector<std::string> missing;
    std::vector<std::string> not_listed;  // matches the log does not list, as given, in their order

    bool empty() const { return missing_count == 0 && not_listed.empty(); }
};

// The segments matched, against the names a log lists, one after another.
class SegmentListMatch {
public:
    // `matched`: the segments' file names in their order.
    explicit SegmentListMatch(const std::vector<std::string>& matched);

    // The segment that `listed` names (its index in `matched`); none when
    // it names no segment, and it is then counted as missing.
    std::optional<std::size_t> take(std::string_view listed);
    // The leftovers of each side once the whole list was taken.
    SegmentListDifference difference() const;

private:
    struct Named {
        std::size_t segment;  // the first match of the name
        bool listed = false;
    };
    const std::vector<std::string>& matched_;
    std::unordered_map<std::string, Named> segment_named_;  // by folded name
    DistinctNames missing_names_;
    SegmentListDifference difference_;
};

// `listed`: the names in the log's order; `matched`: the segments' file
// names in their order. Each side's leftovers come out in that side's order.
SegmentListDifference compare_segment_list(const std::vector<std::string>& listed,
                                           const std::vector<std::string>& matched);
