// Whether the sizes of the segments of a merge fit one image: an imaging
// tool cuts the image into pieces of one size, and only the last may be
// shorter. A shorter or longer piece before the last, or an empty one, is
// an image cut short or pieced together from elsewhere, which hashes
// without a word when there is no hash log to say so. Merge mode writes
// each finding as a warning line on both streams, and fails the run.
#pragma once

#include <string>
#include <vector>

#include "jobs/segment_numbering.h"

// The warnings about the sizes of `segments` (in the order they are read),
// without line ends. The size every segment before the last should have is
// the one most of them have (the larger of two as common), empty ones left
// out. Each segment before the last that is empty is named ("WARNING:
// image.003 is empty"); each other one of another size is set beside its
// neighbours ("WARNING: image.002 holds 1,000,000 bytes, the segments
// before and after it 5,242,880").
std::vector<std::string> size_warnings(const std::vector<ListedSegment>& segments);
