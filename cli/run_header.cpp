#include "cli/run_header.h"

#include <cctype>
#include <cstdio>

#include "jobs/escaped_name.h"
#include "jobs/report.h"
#include "platform/platform.h"

std::string zone_abbreviation(const std::string& name) {
    std::string abbreviation = name.substr(0, 3);
    std::size_t first_blank = name.find(' ');
    if (first_blank == std::string::npos) return abbreviation;
    if (first_blank + 1 < name.size()) abbreviation[1] = name[first_blank + 1];
    std::size_t second_blank = name.find(' ', first_blank + 2);
    if (second_blank != std::string::npos && second_blank + 1 < name.size()) {
        abbreviation[2] = name[second_blank + 1];
    }
    return abbreviation;
}

ClockAndZone read_clock_and_zone() {
    platform::ZoneInfo zone = platform::read_time_zone();
    std::int64_t now = platform::calendar_seconds();
    ClockAndZone result;
    result.local_time = platform::local_time_text(now);
    result.offset_hours = static_cast<int>(zone.offset_seconds / 3600);
    result.gmt_time = platform::gmt_time_text(now);
    result.standard_name = zone.standard_name;
    result.standard_abbreviation = zone_abbreviation(zone.standard_name);
    for (char& c : result.standard_abbreviation) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (zone.observes_daylight) {
        result.daylight = true;
        result.daylight_abbreviation = zone_abbreviation(zone.daylight_name);
    }
    return result;
}

std::string run_header_text(const ClockAndZone& clock, int argc, char** argv, bool to_file) {
    std::string text = "\nStarted ";
    text += clock.gmt_time.empty() ? clock.local_time + " " : clock.gmt_time + " GMT, ";
    text += clock.local_time.size() > 11 ? clock.local_time.substr(11, 5) : "";
    text += " " + clock.standard_name + " ";
    text += "(" + clock.standard_abbreviation + "/" + clock.daylight_abbreviation + ":" +
            std::to_string(clock.offset_hours) + (clock.daylight ? "*" : "") + ")\n";
    if (to_file) {
        for (int i = 0; i < argc; ++i) text += escaped_name(argv[i]) + " ";
    }
    return text + "\n\n";
}

void write_run_header(int argc, char** argv, RunOutput& out) {
    std::string text = run_header_text(read_clock_and_zone(), argc, argv, out.report != stdout);
    write_report(out, text);
}
