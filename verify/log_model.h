// What the readers of the imaging tools' hash logs hand on: windows (byte
// ranges of the image with their digests), the whole image's digests, and
// the files that some logs list by name; and a segment's verdict against
// them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "digest/algorithms.h"

// A segment's verdict against the log.
enum class SegmentMatch { kMatch, kMismatch, kNotInLog };

// A byte offset of the image as far as the log pins it down: somewhere from
// `least` to `most`, both included. One value where the log counts bytes; a
// span where it counts sectors (a piece may start or end inside a sector) or
// leaves open whether an end is inclusive. Which value it is follows from
// the segments' real bounds.
struct Place {
    std::uint64_t least = 0;
    std::uint64_t most = 0;
    bool exact() const { return least == most; }
    bool operator==(const Place&) const = default;
};

// Why a window cannot be checked. A window with a fault vouches for nothing.
enum class WindowFault : std::uint8_t {
    kNone,
    kOutOfOrder,   // starts before an earlier window ends: the log overlaps or goes back
    kEmpty,        // ends at or before its start
    kConflicting,  // the log gives two different digests of one algorithm for it
};

struct Window {
    Place begin;  // first byte
    Place end;    // one past the last byte
    // Digests as the log writes them (hex, either case); empty where it gives none.
    std::array<std::string, kHashAlgorithmCount> hashes;
    WindowFault fault = WindowFault::kNone;

    std::string& hash(HashAlgorithm a) { return hashes[static_cast<std::size_t>(a)]; }
    const std::string& hash(HashAlgorithm a) const { return hashes[static_cast<std::size_t>(a)]; }
};

// The whole image's digest of one algorithm. A log that repeats a total
// (dc3dd's output section, FTK Imager's and Guymager's verification lines)
// must repeat it unchanged; where it does not, the total is conflicting and
// vouches for nothing.
struct Total {
    std::string hash;  // empty: the log gives none
    bool conflicting = false;
};
using Totals = std::array<Total, kHashAlgorithmCount>;

// The image's length in bytes where the log states it (FTK Imager's sector
// count times bytes per sector, dc3dd's "N sectors + M bytes in").
struct ExpectedLength {
    bool known = false;
    std::uint64_t bytes = 0;
    bool conflicting = false;  // stated twice, differently
};

// A file the log names: a segment of FTK Imager's segment list (no digest),
// or one line of a checksum list.
struct ListedFile {
    std::string name;                              // as the log writes it, path included
    HashAlgorithm algorithm = HashAlgorithm::kMd5;  // meaningful only with a hash
    std::string hash;                              // empty in a segment list
};

// The file name at the end of a path, after the last "/" or "\".
std::string_view base_name(std::string_view path);
