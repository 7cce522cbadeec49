// The header that -O puts at the top of the report: start time in GMT and
// local time, the time zone, and the command line.
#pragma once

#include <string>

#include "jobs/run_settings.h"

struct ClockAndZone {
    std::string gmt_time;        // 24-character ctime layout, "" if it cannot be formed
    std::string local_time;
    std::string standard_abbreviation;  // upper case
    std::string standard_name;
    std::string daylight_abbreviation;  // "" when the zone has no daylight saving
    int offset_hours = 0;               // standard offset, positive west, truncated
    bool daylight = false;
};

// Up to three characters: the first letter, then the letters after the
// first and the second blank ("Eastern Standard Time" gives "EST").
std::string zone_abbreviation(const std::string& name);

ClockAndZone read_clock_and_zone();

// The header's text: the Started line and, when the report goes to a file,
// the command-line words, then an empty line.
std::string run_header_text(const ClockAndZone& clock, int argc, char** argv, bool to_file);

// Writes the header to the report; the command-line words only when the
// report goes to a file.
void write_run_header(int argc, char** argv, RunOutput& out);
