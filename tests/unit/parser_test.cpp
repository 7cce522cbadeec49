#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/parser.h"
#include "cli/run_state.h"

namespace {

std::string cwd() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Parses `words` (the program name is added) from a fresh run state.
std::optional<int> parse(std::vector<std::string> words) {
    words.insert(words.begin(), "segmatch");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    init_run_state();
    ReportStream = stdout;
    return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

struct ParseCase {
    std::vector<std::string> words;
    RunSettingsRecord expected;
};

RunSettingsRecord with(void (*set)(RunSettingsRecord&)) {
    RunSettingsRecord settings;
    set(settings);
    return settings;
}

void expect_settings(const RunSettingsRecord& want, const RunSettingsRecord& got) {
    EXPECT_EQ(want.sha2_select, got.sha2_select);
    EXPECT_EQ(want.header_on, got.header_on);
    EXPECT_EQ(want.crc_on, got.crc_on);
    EXPECT_EQ(want.recovery_on, got.recovery_on);
    EXPECT_EQ(want.fill_value, got.fill_value);
    EXPECT_EQ(want.fill_sectors, got.fill_sectors);
    EXPECT_EQ(want.fill_bytes, got.fill_bytes);
    EXPECT_EQ(want.per_file_on, got.per_file_on);
    EXPECT_EQ(want.merge_on, got.merge_on);
    EXPECT_EQ(want.verify_on, got.verify_on);
    EXPECT_EQ(want.pattern_path, got.pattern_path);
    EXPECT_EQ(want.recovery_name, got.recovery_name);
}

TEST(ParseCommandLine, SettingsFromWords) {
    const std::string here = cwd();
    const std::vector<ParseCase> cases = {
        {{"a.txt"}, with([](auto& s) { s.per_file_on = 1; s.pattern_path = cwd() + "/a.txt"; })},
        {{"/?"}, with([](auto& s) { s.per_file_on = 1; s.pattern_path = "/?"; })},
        {{"a.txt", "-C"}, with([](auto& s) { s.crc_on = 1; })},
        {{"-f", "x.txt", "y.txt", "-C"},
         with([](auto& s) { s.per_file_on = 1; s.pattern_path = cwd() + "/x.txt"; })},
        {{"-C256"}, with([](auto& s) { s.crc_on = 1; s.sha2_select = kSha256Bit; })},
        {{"-256C"}, with([](auto& s) { s.sha2_select = kSha256Bit; })},
        {{"-2x", "-3", "-512"},
         with([](auto& s) { s.sha2_select = kSha256Bit | kSha384Bit | kSha512Bit; })},
        {{"-Cf*.txt"},
         with([](auto& s) { s.crc_on = 1; s.per_file_on = 1; s.pattern_path = cwd() + "/*.txt"; })},
        {{"-f", "a.txt", "-m", "b.*"},
         with([](auto& s) { s.per_file_on = 1; s.merge_on = 1; s.pattern_path = cwd() + "/b.*"; })},
        {{"-m", "../img/./image.*"},
         with([](auto& s) {
             s.merge_on = 1;
             std::string parent = cwd().substr(0, cwd().rfind('/'));
             s.pattern_path = (parent.empty() ? "" : parent) + "/img/image.*";
         })},
        {{"-c", "321"}, with([](auto& s) { s.fill_value = 321; })},
        {{"-c65x"}, with([](auto& s) { s.fill_value = 65; })},
        {{"-c", "4294967361"}, with([](auto& s) { s.fill_value = 65; })},
        {{"-s", "4", "-t", "100"}, with([](auto& s) { s.fill_sectors = 4; s.fill_bytes = 100; })},
        {{"-s", "-5"}, with([](auto& s) { s.fill_sectors = -5; })},
        {{"-t", "abc"}, with([](auto& s) { s.fill_bytes = 0; })},
        {{"-T", " \t+12x"}, with([](auto& s) { s.fill_bytes = 12; })},
        {{"-t", "99999999999999999999999"}, with([](auto& s) { s.fill_bytes = INT64_MAX; })},
        {{"-S-99999999999999999999999"}, with([](auto& s) { s.fill_sectors = INT64_MIN; })},
        {{"-r", "recover.bat"}, with([](auto& s) { s.recovery_on = 1; s.recovery_name = "recover.bat"; })},
        {{"-R../x/r.bat", "-r", "second.bat"},
         with([](auto& s) { s.recovery_on = 1; s.recovery_name = "second.bat"; })},
        {{"-"}, RunSettingsRecord{}},
        {{"-ostdout", "-o", "STDOUT"}, RunSettingsRecord{}},
        {{"-O", "StdOut"}, with([](auto& s) { s.header_on = 1; })},
    };
    for (const ParseCase& c : cases) {
        std::string joined;
        for (const std::string& w : c.words) joined += w + " ";
        SCOPED_TRACE(joined);
        EXPECT_EQ(parse(c.words), std::nullopt);
        expect_settings(c.expected, RunSettings);
        EXPECT_EQ(ReportStream, stdout);
    }
    (void)here;
}

TEST(ParseCommandLine, DetachedValueIsTheNextWordWhateverItBeginsWith) {
    EXPECT_EQ(parse({"-f", "-C"}), std::nullopt);
    EXPECT_EQ(RunSettings.pattern_path, cwd() + "/-C");
    EXPECT_EQ(RunSettings.crc_on, 0);
}

TEST(ParseCommandLine, RefusedWordsEndTheRunWithStatusOne) {
    EXPECT_EQ(parse({"-c", "x"}), 1);
    EXPECT_EQ(parse({"-t"}), 1);
    EXPECT_EQ(parse({"-C", "-o"}), 1);
    EXPECT_EQ(parse({"-o", "-C"}), 1);
    EXPECT_EQ(parse({"-r", "-"}), 1);
    EXPECT_EQ(parse({"-f", std::string(5000, 'a')}), 1);
    EXPECT_EQ(parse({"-r", std::string(5000, 'a')}), 1);
}

TEST(PauseSeconds, ZeroOrLessReturnsAtOnce) {
    pause_seconds(0);
    pause_seconds(-3);
    SUCCEED();
}

}  // namespace
