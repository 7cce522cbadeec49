#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/entry.h"
#include "cli/parser.h"

namespace {

// The bits of sha2_select that -256, -384 and -512 set.
constexpr std::uint32_t kSha256Bit = 0x04, kSha384Bit = 0x08, kSha512Bit = 0x10;

std::string cwd() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Parses `words` (the program name is added).
CommandLine parse(std::vector<std::string> words) {
    words.insert(words.begin(), "segmatch");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// The exit status the words end the run with, if they do.
std::optional<int> end_status(const std::vector<std::string>& words) {
    CommandLine line = parse(words);
    if (!line.end) return std::nullopt;
    return line.end->status;
}

struct ParseCase {
    std::vector<std::string> words;
    RunSettings expected;
};

RunSettings with(void (*set)(RunSettings&)) {
    RunSettings settings;
    set(settings);
    return settings;
}

void expect_settings(const RunSettings& want, const RunSettings& got) {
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
        {{"-"}, RunSettings{}},
        {{"-ostdout", "-o", "STDOUT"}, RunSettings{}},
        {{"-O", "StdOut"}, with([](auto& s) { s.header_on = 1; })},
    };
    for (const ParseCase& c : cases) {
        std::string joined;
        for (const std::string& w : c.words) joined += w + " ";
        SCOPED_TRACE(joined);
        CommandLine line = parse(c.words);
        EXPECT_FALSE(line.end);
        expect_settings(c.expected, line.settings);
        EXPECT_TRUE(line.files.empty());
    }
    (void)here;
}

TEST(ParseCommandLine, DetachedValueIsTheNextWordWhateverItBeginsWith) {
    CommandLine line = parse({"-f", "-C"});
    EXPECT_FALSE(line.end);
    EXPECT_EQ(line.settings.pattern_path, cwd() + "/-C");
    EXPECT_EQ(line.settings.crc_on, 0);
}

// The parser only names the files; the entry point opens them in this order.
TEST(ParseCommandLine, NamedFilesInTheOrderOfTheWords) {
    CommandLine line = parse({"-o", "a.txt", "-v", "x.log", "-ostdout", "-Ob.txt", "-V", "y.log", "-x", "-o", "c"});
    ASSERT_EQ(line.files.size(), 4u);
    const std::pair<FileRole, std::string> expected[] = {
        {FileRole::kReport, cwd() + "/a.txt"}, {FileRole::kHashLog, cwd() + "/x.log"},
        {FileRole::kReport, cwd() + "/b.txt"}, {FileRole::kHashLog, cwd() + "/y.log"}};
    for (std::size_t i = 0; i < line.files.size(); ++i) {
        EXPECT_EQ(line.files[i].role, expected[i].first) << i;
        EXPECT_EQ(line.files[i].path, expected[i].second) << i;
    }
    EXPECT_EQ(line.settings.output_path, cwd() + "/b.txt");
    EXPECT_EQ(line.settings.verify_path, cwd() + "/y.log");
    EXPECT_EQ(line.settings.header_on, 1);
    ASSERT_TRUE(line.end);
    EXPECT_EQ(line.end->kind, EarlyEnd::Kind::kUsage);
}

// "" names the current directory, exactly as "." does.
TEST(ParseCommandLine, EmptyNameIsTheCurrentDirectory) {
    EXPECT_EQ(parse({""}).settings.pattern_path, cwd());
    EXPECT_EQ(parse({"-f", ""}).settings.pattern_path, parse({"-f", "."}).settings.pattern_path);
}

TEST(ParseCommandLine, RefusedWordsEndTheRunWithStatusOne) {
    EXPECT_EQ(end_status({"-c", "x"}), 1);
    EXPECT_EQ(end_status({"-t"}), 1);
    EXPECT_EQ(end_status({"-C", "-o"}), 1);
    EXPECT_EQ(end_status({"-o", "-C"}), 1);
    EXPECT_EQ(end_status({"-r", "-"}), 1);
    EXPECT_EQ(end_status({"-@"}), 1);
    EXPECT_EQ(end_status({"-M", "x.*"}), 0);
}

// No length is too long for a name: the system says whether it can reach it.
TEST(ParseCommandLine, NamesOfAnyLengthAreTaken) {
    const std::string long_name(5000, 'a');
    CommandLine line = parse({"-f", long_name, "-r", long_name, "-o", long_name});
    EXPECT_FALSE(line.end);
    EXPECT_EQ(line.settings.pattern_path, cwd() + "/" + long_name);
    EXPECT_EQ(line.settings.recovery_name, long_name);
    EXPECT_EQ(line.settings.output_path, cwd() + "/" + long_name);
}

// --version ends the run at once with one line; "/?" is Windows' word for
// help and a path like any other here.
TEST(ParseCommandLine, VersionLineAndTheHelpWordOfWindows) {
    CommandLine line = parse({"-C", "--version", "-f", "x"});
    ASSERT_TRUE(line.end);
    EXPECT_EQ(line.end->kind, EarlyEnd::Kind::kMessage);
    EXPECT_EQ(line.end->message, "segmatch " SEGMATCH_VERSION "\n");
    EXPECT_TRUE(line.end->to_stdout);
    EXPECT_EQ(line.end->status, 0);

    line = parse({"/?"});
    EXPECT_FALSE(line.end);
    EXPECT_EQ(line.settings.pattern_path, "/?");
}

TEST(PauseSeconds, ZeroOrLessReturnsAtOnce) {
    pause_seconds(0);
    pause_seconds(-3);
    SUCCEED();
}

}  // namespace
