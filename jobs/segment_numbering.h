// Whether the segments of a merge are numbered as one image: a name not
// numbered like the others, a number skipped, a hash log with lines for
// segments that are not there, a pattern that matched one segment of
// several. Each finding is a warning line that merge
// mode writes on both streams; any of them fails the run, since the image
// digest then covers other data than the image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HashLog;

// One segment as listed: its name as the directory gives it, its extension
// (the end of that name from its last dot on) and its size.
struct ListedSegment {
    std::string name;
    std::string extension;
    std::uint64_t size = 0;
};

// True for an extension of a dot and one or more ASCII digits (".001").
bool is_numbered(const std::string& extension);

// The warnings about the numbering of `segments` (in the order they are
// read), without line ends:
// - when numbered extensions are at least as many as the others, each
//   segment that is not numbered, in order;
// - for every two numbered extensions of one width with numbers skipped
//   between them, one line naming the first number skipped (in the name
//   of the segment before the gap) and the two numbers either side.
std::vector<std::string> numbering_warnings(const std::vector<ListedSegment>& segments);

// The warning for a pattern that matched `matched` alone while files
// numbered like it lie beside it (`neighbours`: the names in its directory
// that share its name but the extension, itself among them or not), or ""
// when none does.
std::string lone_segment_warning(const ListedSegment& matched, const std::vector<std::string>& neighbours);

// The lines of `log` up to its last line that holds more than blanks: the
// lines that could belong to segments.
std::int64_t hash_log_lines(HashLog& log);

// The warning for a numbered pipe log with more lines than the image has
// segments, or "" when it has no more.
std::string log_length_warning(std::int64_t log_lines, std::int64_t segments);
