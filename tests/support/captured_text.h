// What a run wrote, made comparable: a captured stream's contents, and the
// status stream with its clock readings masked, the one thing a test cannot
// know.
#pragma once

#include <cstdio>
#include <string>

// Everything written to `file`, from its start.
std::string contents(std::FILE* file);

// A segment's start time ("    Mon Jan 10 14:05:09 2011") becomes
// "    DATE", and its elapsed time ("   0 mins. 07 secs.  ") becomes
// "   M mins. SS secs.  ". Line by line: a whole-text regex is slow on a
// table of thousands of segments.
std::string mask_clock(const std::string& status);
// Fill mode's elapsed seconds: "\n            N seconds \r".
std::string mask_seconds(const std::string& status);

// A segment's start time as mask_clock leaves it, with the backspaces that
// bring the cursor back over it, and its elapsed time.
inline const std::string kMaskedStart = "    DATE" + std::string(27, '\b');
inline const std::string kMaskedElapsed = "   M mins. SS secs.  ";
