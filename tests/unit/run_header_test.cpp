#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "cli/run_header.h"

namespace {

// Sets TZ for one test and puts the old value back afterwards.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard() {
        if (had_) setenv("TZ", saved_.c_str(), 1); else unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool had_ = false;
};

TEST(ZoneAbbreviation, TakesLettersAfterBlanks) {
    const struct {
        const char* name;
        const char* abbreviation;
    } cases[] = {
        {"Eastern Standard Time", "EST"}, {"Eastern Daylight Time", "EDT"},
        {"GMT Standard Time", "GST"},     {"W. Europe Standard Time", "WES"},
        {"EST", "EST"},                   {"IST", "IST"},
        {"UT", "UT"},                     {"", ""},
        {"India Standard", "ISd"},        {"A B", "ABB"},
    };
    for (const auto& c : cases) EXPECT_EQ(zone_abbreviation(c.name), c.abbreviation) << c.name;
}

TEST(ReadClockAndZone, UsEasternHasDaylightSaving) {
    ZoneGuard zone("EST5EDT");
    ClockAndZone clock = read_clock_and_zone();
    EXPECT_EQ(clock.standard_name, "EST");
    EXPECT_EQ(clock.standard_abbreviation, "EST");
    EXPECT_EQ(clock.daylight_abbreviation, "EDT");
    EXPECT_EQ(clock.offset_hours, 5);
    EXPECT_TRUE(clock.daylight);
    EXPECT_EQ(clock.gmt_time.size(), 24u);
    EXPECT_EQ(clock.local_time.size(), 24u);
}

// Summer time here runs from August to October only, so neither mid-January
// nor mid-July falls in it: the zone's rules decide, not sample dates. A
// rule as short as one day counts too.
TEST(ReadClockAndZone, DaylightSavingOutsideJanuaryAndJulyCounts) {
    for (const char* name : {"AAA3BBB,M8.1.0,M10.1.0", "AAA3BBB,J200,J201"}) {
        ZoneGuard zone(name);
        ClockAndZone clock = read_clock_and_zone();
        EXPECT_EQ(clock.standard_abbreviation, "AAA") << name;
        EXPECT_EQ(clock.daylight_abbreviation, "BBB") << name;
        EXPECT_EQ(clock.offset_hours, 3) << name;
        EXPECT_TRUE(clock.daylight) << name;
        EXPECT_EQ(run_header_text(clock, 0, nullptr, false).substr(0, 9), "\nStarted ");
        EXPECT_NE(run_header_text(clock, 0, nullptr, false).find(" AAA (AAA/BBB:3*)\n"), std::string::npos) << name;
    }
}

TEST(ReadClockAndZone, IndiaHasNoDaylightSavingAndTruncatesItsOffset) {
    for (const char* name : {"Asia/Kolkata", "IST-5:30"}) {
        ZoneGuard zone(name);
        ClockAndZone clock = read_clock_and_zone();
        EXPECT_EQ(clock.standard_abbreviation, "IST") << name;
        EXPECT_EQ(clock.daylight_abbreviation, "") << name;
        EXPECT_EQ(clock.offset_hours, -5) << name;
        EXPECT_FALSE(clock.daylight) << name;
    }
}

TEST(ReadClockAndZone, GmtIsFiveHoursAheadOfEasternStandardTime) {
    ZoneGuard zone("EST5");
    ClockAndZone clock = read_clock_and_zone();
    int local_hour = std::stoi(clock.local_time.substr(11, 2));
    int gmt_hour = std::stoi(clock.gmt_time.substr(11, 2));
    EXPECT_EQ((local_hour + 5) % 24, gmt_hour);
}

std::vector<char*> words(std::vector<std::string>& storage) {
    std::vector<char*> argv;
    for (std::string& w : storage) argv.push_back(w.data());
    return argv;
}

TEST(RunHeaderText, LaysOutTheStartedLineAndTheWords) {
    ClockAndZone clock;
    clock.gmt_time = "Thu Jul 14 13:05:07 2011";
    clock.local_time = "Thu Jul 14 09:05:07 2011";
    clock.standard_name = "Eastern Standard Time";
    clock.standard_abbreviation = "EST";
    clock.daylight_abbreviation = "EDT";
    clock.offset_hours = 5;
    clock.daylight = true;
    std::vector<std::string> storage = {"segmatch", "-O", "out.txt", "-f", "*.dat"};
    std::vector<char*> argv = words(storage);

    EXPECT_EQ(run_header_text(clock, 5, argv.data(), true),
              "\nStarted Thu Jul 14 13:05:07 2011 GMT, 09:05 Eastern Standard Time (EST/EDT:5*)\n"
              "segmatch -O out.txt -f *.dat \n\n");
    EXPECT_EQ(run_header_text(clock, 5, argv.data(), false),
              "\nStarted Thu Jul 14 13:05:07 2011 GMT, 09:05 Eastern Standard Time (EST/EDT:5*)\n\n\n");

    ClockAndZone india = clock;
    india.gmt_time = "";
    india.standard_name = "India Standard Time";
    india.standard_abbreviation = "IST";
    india.daylight_abbreviation = "";
    india.offset_hours = -5;
    india.daylight = false;
    EXPECT_EQ(run_header_text(india, 5, argv.data(), false),
              "\nStarted Thu Jul 14 09:05:07 2011 09:05 India Standard Time (IST/:-5)\n\n\n");
}

}  // namespace
