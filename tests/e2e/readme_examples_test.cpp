// The worked examples of README.md, run as they are written there.
//
// A README block is checked when the line before its opening fence begins
// with "<!-- checked example". Inside it, a line that begins with "$ " is a
// command and the lines after it, up to the next command, are what the
// terminal shows for it. The commands of one block run in one shell, in a
// fresh copy of examples/, with the program under test first on the PATH;
// each command's standard output and standard error go to one file, as they
// go to one terminal. What the program writes is then laid out as a terminal
// lays it out (a carriage return goes back to the start of the line, a
// backspace one column back, later text overwrites earlier), because that is
// what the README shows. Blanks at the end of a screen line cannot be seen,
// so they are dropped on both sides. The clock is masked on both sides:
// start times, elapsed minutes and seconds. The directory of the copy is
// shown as /path/to/segmatch/examples.
//
// With SEGMATCH_README_DUMP=1 the test prints every block as the program
// runs it now, ready to be pasted into the README.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/reference.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

const std::string kShownDirectory = "/path/to/segmatch/examples";

struct Step {
    std::string command;
    std::vector<std::string> expected;  // screen lines, as the README has them
};

struct Example {
    int line = 0;  // README line of the opening fence
    std::vector<Step> steps;
};

// The source tree, as the build recorded it; SEGMATCH_SOURCE_DIR overrides it.
std::string source_dir() {
    const char* dir = std::getenv("SEGMATCH_SOURCE_DIR");
    return dir && *dir ? dir : SEGMATCH_SOURCE_DIR;
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::vector<Example> checked_examples(const std::string& readme) {
    std::vector<Example> examples;
    std::istringstream in(readme);
    std::string line;
    std::string previous;
    int number = 0;
    Example* open = nullptr;
    while (std::getline(in, line)) {
        ++number;
        if (open) {
            if (starts_with(line, "```")) {
                open = nullptr;
            } else if (starts_with(line, "$ ")) {
                open->steps.push_back({line.substr(2), {}});
            } else if (!open->steps.empty()) {
                open->steps.back().expected.push_back(line);
            }
        } else if (starts_with(line, "```") && starts_with(previous, "<!-- checked example")) {
            examples.push_back({number, {}});
            open = &examples.back();
        }
        previous = line;
    }
    return examples;
}

// The screen lines that `output` leaves on a terminal.
std::vector<std::string> screen_lines(const std::string& output) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (char c : output) {
        std::string& row = lines.back();
        if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\b') {
            if (column > 0) --column;
        } else {
            if (row.size() <= column) row.resize(column + 1, ' ');
            row[column++] = c;
        }
    }
    if (lines.back().empty()) lines.pop_back();  // the text ended with a line end
    return lines;
}

std::string masked(std::string line) {
    static const std::regex kDate(
        "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
    static const std::regex kElapsed("[0-9]+ mins\\. [0-9]{2} secs\\.");
    static const std::regex kSeconds("[0-9]+ seconds");
    line = std::regex_replace(line, kDate, "DATE");
    line = std::regex_replace(line, kElapsed, "M mins. SS secs.");
    line = std::regex_replace(line, kSeconds, "N seconds");
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

std::string comparable(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += masked(line) + "\n";
    return text;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string shell_quoted(const std::string& path) { return "'" + path + "'"; }

// A fresh copy of examples/ with the program beside it; removed at the end.
class ExampleRun {
public:
    ExampleRun() : root_(make_temp_dir()) {
        fs::copy(fs::path(source_dir()) / "examples", root_ / "examples");
        fs::create_directory(root_ / "bin");
        const char* program = std::getenv("SEGMATCH_BIN");
        if (!program) throw std::runtime_error("SEGMATCH_BIN names no program");
        fs::create_symlink(fs::absolute(program), root_ / "bin" / "segmatch");
        work_ = fs::canonical(root_ / "examples").string();
    }
    ~ExampleRun() { fs::remove_all(root_); }

    // The screen lines of each step, with the copy's directory shown as in the README.
    std::vector<std::vector<std::string>> run(const std::vector<Step>& steps) {
        std::string script = "PATH=" + shell_quoted((root_ / "bin").string()) + ":\"$PATH\"; export PATH\n";
        script += "cd " + shell_quoted(work_) + " || exit 1\n";
        for (std::size_t i = 0; i < steps.size(); ++i) {
            script += "{ " + steps[i].command + "\n} >" + shell_quoted(output_file(i)) + " 2>&1 </dev/null\n";
        }
        script += "exit 0\n";  // a command may fail on purpose; only the set-up may not
        write_text((root_ / "script.sh").string(), script);
        std::string shell = "sh " + shell_quoted((root_ / "script.sh").string());
        EXPECT_EQ(std::system(shell.c_str()), 0) << script;
        std::vector<std::vector<std::string>> screens;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            std::string output = replace_all(read_text(output_file(i)), work_, kShownDirectory);
            screens.push_back(screen_lines(output));
        }
        return screens;
    }

private:
    std::string output_file(std::size_t i) const { return (root_ / ("out." + std::to_string(i))).string(); }

    fs::path root_;
    std::string work_;
};

std::string readme_text() {
    fs::path readme = fs::path(source_dir()) / "README.md";
    EXPECT_TRUE(fs::exists(readme)) << readme;
    return read_text(readme.string());
}

TEST(ReadmeExamples, EveryCheckedBlockHasCommandsAndOutput) {
    std::vector<Example> examples = checked_examples(readme_text());
    ASSERT_GE(examples.size(), 3u) << "one checked block for each mode";
    for (const Example& example : examples) {
        ASSERT_FALSE(example.steps.empty()) << "README.md:" << example.line;
        bool runs_program = false;
        for (const Step& step : example.steps) runs_program |= starts_with(step.command, "segmatch ");
        EXPECT_TRUE(runs_program) << "README.md:" << example.line;
    }
}

TEST(ReadmeExamples, OutputIsWhatTheProgramPrints) {
    if (testing_windows_build()) GTEST_SKIP() << "the README shows the POSIX build";
    bool dump = std::getenv("SEGMATCH_README_DUMP") != nullptr;
    std::vector<Example> examples = checked_examples(readme_text());
    ASSERT_FALSE(examples.empty());
    for (const Example& example : examples) {
        ExampleRun run;
        std::vector<std::vector<std::string>> screens = run.run(example.steps);
        std::string block;
        for (std::size_t i = 0; i < example.steps.size(); ++i) {
            const Step& step = example.steps[i];
            EXPECT_EQ(comparable(screens[i]), comparable(step.expected))
                << "README.md:" << example.line << ": $ " << step.command;
            block += "$ " + step.command + "\n";
            for (const std::string& line : screens[i]) block += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
        }
        if (dump) std::cout << "README.md:" << example.line << "\n" << block << "\n";
    }
}

}  // namespace
