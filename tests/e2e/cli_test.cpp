// The command line as a user meets it: usage screen, licence notice,
// refused options, report files and the run header.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include <sys/stat.h>

#include "tests/e2e/expected.h"
#include "tests/support/reference.h"
#include "tests/support/run_program.h"

namespace {

const char kUsageFirstPage[] =
    "\nUSEAGE:   segmatch  -[options]\n\n"
    "-[Oo]           outputfilename: Write output to filename.\n"
    "                -O includes date/time & command line in output file.\n"
    "-f filename:    to perform MD5 and SHA on. (paths/wildcards allowed).\n"
    "-m filetype.*:  to merge hash values and treat files as one. Use this to merge\n"
    "                hashes of dd image files. There should be a sequence to the \n"
    "                file extensions. This is usally used with -v option also\n"
    "-v hashlog.log: the SECTGRAB hashlog file to match. (requires -m merge option)\n"
    "                this option validates the image files\n"
    "                ie: segmatch -m files.*  -v hashlog.log\n"
    "  For the verify to work, the hashlog file must be of a specific format\n"
    "  It must be pipe delimeted, with the hash value the last item on the line and\n"
    "  The hashes must be in identicle sequence as the .00x image files\n"
    "  any value  |  any value  |  hash \n"
    "\n\n\t\thit return to continue";

const char kUsageSecondPage[] =
    "\n\n\n"
    "-r recover.bat: if errors are encounted with the -v option\n"
    "                create an sectgrab batch file to capture bad sections\n"
    "-t amount:      of characters to perform MD5 and SHA on.\n"
    "-s amount:      symbolic number of sectors to perform MD5 and SHA on.\n"
    "-c value:       decimal value of buffer to do operations on, 'A'=65.\n"
    "-C:             calculate 32 bit CRC of items.\n"
    "-256:           do SHA2 256 bit hash.\n"
    "-384:           do SHA2 384 bit hash.\n"
    "-512:           do SHA2 512 bit hash.\n"
    "\nWill compare linux dcfldd hashlog outputs with windows image files\n"
    "segmatch.cpp build date:  BUILD\n"
    "The segmatch developers, telephone: none, web: see README.md\n";

// The build date and time are the one part of the screen that changes.
std::string mask_build_date(const std::string& text) {
    static const std::regex kBuild("build date:  [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(text, kBuild, "build date:  BUILD");
}

RunOptions in_dir(const std::string& dir, std::map<std::string, std::string> env = {}) {
    RunOptions options;
    options.cwd = dir;
    options.env = std::move(env);
    options.env["TERM"] = "dumb";  // the console clear then writes nothing to a pipe
    return options;
}

TEST(UsageScreen, ShownForNoWordsAndForUnknownLetters) {
    std::string dir = make_temp_dir();
    const struct {
        std::vector<std::string> args;
        std::string err;  // the word not understood, named before the screen
    } cases[] = {
        {{}, ""},
        {{"-M", "x.*"}, "segmatch: unknown option -M\n"},
        {{"--help"}, "segmatch: unknown option --help\n"},
        {{"-C", "-Cx"}, "segmatch: unknown option -Cx\n"},
    };
    for (const auto& c : cases) {
        RunResult run = run_segmatch(c.args, in_dir(dir));
        EXPECT_EQ(mask_build_date(run.out),
                  text_stream(std::string(kUsageFirstPage) + kUsageSecondPage));
        EXPECT_EQ(run.err, text_stream(c.err));
        EXPECT_EQ(run.status, 0);
    }
}

TEST(UsageScreen, ReportFileNamedBeforeTheUnknownLetterIsCreated) {
    std::string dir = make_temp_dir();
    RunResult run = run_segmatch({"-o", "out.txt", "-x"}, in_dir(dir));
    EXPECT_EQ(run.status, 0);
    struct stat info {};
    ASSERT_EQ(stat((dir + "/out.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
}

TEST(LicenceNotice, TwentyThreeLinesAndStatusOne) {
    RunResult run = run_segmatch({"-@"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    std::string notice = run.out;
    EXPECT_EQ(notice.rfind(text_stream("SHA2 code was modified from code written by\nAUTHOR:\t"), 0), 0u);
    std::size_t line_ends = 0;
    for (char c : notice) line_ends += c == '\n';
    EXPECT_EQ(line_ends, 22u);
    EXPECT_TRUE(notice.ends_with("POSSIBILITY OF SUCH DAMAGE."));
}

TEST(RefusedOptions, MessageAndStatusOne) {
    std::string dir = make_temp_dir();
    mkdir((dir + "/adir").c_str(), 0755);
    const struct {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    } cases[] = {
        {{"-c", "x"}, "\nthe -c option requires a decimal value, not x\n", ""},
        {{"-C", "-cA"}, "\nthe -c option requires a decimal value, not A\n", ""},
        {{"-t"}, "", "\nthe -t option requires a value\n"},
        {{"-o", "-C"}, "", "\nthe -o option requires a file name, not -C\n"},
        {{"-r", "-x"}, "", "\nthe -r option requires a file name, not -x\n"},
        {{"-o", "adir"}, "",
         "segmatch: the report file " + shown_path(dir + "/adir") + " is a directory, not a regular file: nothing "
         "written\n"},
        {{"-o", "nodir/out.txt"}, "",
         "\nCan't open report file " + shown_path(dir + "/nodir/out.txt") + " (" +
             (testing_windows_build() ? "path not found" : "no such file or directory") + ")\n"},
    };
    for (const auto& c : cases) {
        RunResult run = run_segmatch(c.args, in_dir(dir));
        EXPECT_EQ(run.out, text_stream(c.out)) << c.args[0];
        EXPECT_EQ(run.err, text_stream(c.err)) << c.args[0];
        EXPECT_EQ(run.status, 1) << c.args[0];
    }
}

// Words the parser never reads (a wildcard the shell expanded, or a file
// name before the options) are named once on the status stream; the run is
// otherwise exactly what the words it read ask for. Where the shell expands
// wildcards (POSIX) the line asks for a quoted pattern; cmd.exe hands a
// pattern on as it is, and quotes there would only join the name.
std::string ignored_line(const std::string& where, const std::string& pattern) {
    if (testing_windows_build()) return where + "\n";
    return where + ": quote a wildcard pattern ('" + pattern + "') so that the shell does not expand it\n";
}

TEST(IgnoredWords, FirstOneIsNamedWithAHintToQuoteWhereTheShellExpands) {
    std::string dir = make_temp_dir();
    for (const char* name : {"image.001", "image.002", "image.003"}) write_text(dir + "/" + name, name);
    const std::string fill_status = "\n             0 bytes of char 0: \n";
    const struct {
        std::vector<std::string> args;
        std::string first_line;
        int status;  // the merge of image.001 alone warns of the segments beside it
    } cases[] = {
        {{"-m", "image.001", "image.002", "image.003", "-v", "hashes.txt", "-r", "rb.bat"},
         ignored_line("ignored from image.002 on", "image.*"), 2},
        {{"image.001", "-256"}, ignored_line("ignored before the first option: image.001", "image.*"), 0},
        {{"image.001", "image.002"}, ignored_line("ignored from image.001 on", "image.*"), 0},
        {{"-C", "notes"}, ignored_line("ignored from notes on", "notes*"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        RunResult run = run_segmatch(c.args, in_dir(dir));
        EXPECT_EQ(run.err.substr(0, text_stream(c.first_line).size()), text_stream(c.first_line));
        EXPECT_EQ(run.status, c.status);
    }
    // Only image.001 was merged, and no log or batch was touched.
    RunResult merge = run_segmatch(cases[0].args, in_dir(dir));
    EXPECT_NE(merge.out.find("image.001" + blanks(21) + " |  "), std::string::npos) << merge.out;
    EXPECT_EQ(merge.out.find("image.002" + blanks(21) + " |  "), std::string::npos) << merge.out;
    EXPECT_NE(merge.out.find(text_stream("\nWARNING: the pattern matched image.001 alone; image.002 and image.003 "
                                         "lie beside it: give image.* to hash them all\n")),
              std::string::npos)
        << merge.out;
    struct stat info {};
    EXPECT_NE(stat((dir + "/rb.bat").c_str(), &info), 0);
    // Quoted, nothing is ignored and nothing is said.
    RunResult quoted = run_segmatch({"-m", "image.*", "-C"}, in_dir(dir));
    EXPECT_EQ(quoted.err.find("ignored"), std::string::npos);
    RunResult fill = run_segmatch({"image.001", "-256"}, in_dir(dir));
    EXPECT_EQ(mask_seconds(fill.err), text_stream(cases[1].first_line + fill_status + "\n            N seconds \r"));
}

// An empty name is the current directory, as "." is: the directory itself is
// the one match, and it reads as empty.
TEST(SingleWord, EmptyNameIsTheCurrentDirectory) {
    std::string dir = make_temp_dir();
    RunResult dot = run_segmatch({"-f", "."}, in_dir(dir, {}));
    RunResult empty = run_segmatch({""}, in_dir(dir, {}));
    EXPECT_EQ(dot.out, text_stream("\n File: " + shown_path(dir) +
                                   "\n MD5        D41D8CD98F00B204E9800998ECF8427E"
                                   "\n SHA        DA39A3EE5E6B4B0D3255BFEF95601890AFD80709\n"));
    EXPECT_EQ(empty.out, dot.out);
    EXPECT_EQ(empty.err, "");
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(dot.status, 0);
}

TEST(RunHeader, GoesToTheReportFileWithTheCommandLine) {
    std::string dir = make_temp_dir();
    write_text(dir + "/empty.dat", "");
    RunResult run = run_segmatch({"-O", "out.txt", "-f", "*.dat"}, in_dir(dir, {{"TZ", "EST5EDT"}}));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    std::string report = read_text(dir + "/out.txt");
    const std::string standard = tz_zone_name("EST");
    const std::regex kHeader(
        "\r?\nStarted [A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4} GMT, "
        "[0-9]{2}:[0-9]{2} (" + standard + "|Eastern Standard Time) \\(" + standard + "/" +
        tz_zone_name("EDT") + ":5\\*\\)\r?\n"
        "[^ ]*segmatch[^ ]* -O out.txt -f \\*.dat \r?\n\r?\n\r?\n File: .*empty.dat\r?\n(.|\r|\n)*");
    EXPECT_TRUE(std::regex_match(report, kHeader)) << report;
}

}  // namespace
