// The DFXML document of per-file, merge and fill runs: valid against the
// field's schema (xmllint), and whole, byte for byte, with digests from an
// independent implementation; and refused, with nothing written, where it
// would land on a file the run reads or writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <vector>

#include "tests/e2e/expected.h"
#include "tests/support/run_program.h"

namespace {

// The schema as its working group publishes it (with the two schemas it
// imports, which are not ours to ship): named by DFXML_SCHEMA, or kept
// beside the source tree's folder or in the shared folder of this
// machine's workspace. Without it the documents are still compared byte
// for byte; only the validation is skipped, and said so.
std::string schema() {
    static const std::string found = [] {
        std::vector<std::string> places = {std::string(SEGMATCH_SOURCE_DIR) + "/../shared/dfxml/dfxml.xsd",
                                           "/work/shared/dfxml/dfxml.xsd"};
        if (const char* named = std::getenv("DFXML_SCHEMA")) places.insert(places.begin(), named);
        for (const std::string& place : places) {
            if (std::filesystem::exists(place)) return place;
        }
        return std::string();
    }();
    return found;
}

bool valid(const std::string& path) {
    if (schema().empty()) return true;  // said once, below
    return std::system(("xmllint --noout --schema '" + schema() + "' '" + path + "' 2>/dev/null").c_str()) == 0;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The document with its start time and command line masked: the clock's
// reading and the program's own path are the run's.
std::string masked(const std::string& text) {
    std::string out = std::regex_replace(text, std::regex("<start_time>[^<]*</start_time>"), "<start_time/>");
    return std::regex_replace(out, std::regex("<command_line>[^<]*</command_line>"), "<command_line/>");
}

std::string head(const std::string& source) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<dfxml xmlns=\"http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML\" "
           "version=\"2.0.0-beta.0\">\n"
           "  <metadata/>\n  <creator>\n    <program>segmatch</program>\n    <version>1.0.0</version>\n"
           "    <execution_environment>\n      <command_line/>\n      <start_time/>\n"
           "    </execution_environment>\n  </creator>\n  <source>\n    <image_filename>" + source +
           "</image_filename>\n  </source>\n";
}

std::string digests(const ReferenceDigests& d, bool sha256, const std::string& indent) {
    std::string text = indent + "<hashdigest type=\"md5\">" + lower(d.md5) + "</hashdigest>\n" + indent +
                       "<hashdigest type=\"sha1\">" + lower(d.sha1) + "</hashdigest>\n";
    if (sha256) text += indent + "<hashdigest type=\"sha256\">" + lower(d.sha256) + "</hashdigest>\n";
    return text;
}

std::string file_object(const std::string& name, std::uint64_t size, const std::string& inner) {
    return "  <fileobject>\n    <filename>" + name + "</filename>\n    <filesize>" + std::to_string(size) +
           "</filesize>\n" + inner + "  </fileobject>\n";
}

TEST(Dfxml, SchemaIsThere) {
    if (schema().empty()) GTEST_SKIP() << "no DFXML schema here (set DFXML_SCHEMA): documents are not validated";
}

TEST(Dfxml, PerFileRunGivesEachFileItsSizeAndDigests) {
    std::string dir = make_temp_dir();
    write_file(dir + "/one.bin", pattern_bytes(70001, 3));
    RunResult run = run_segmatch({"-f", dir + "/one.bin", "-256", "--dfxml", dir + "/run.xml"});
    EXPECT_EQ(run.status, 0);
    std::string document = read_text(dir + "/run.xml");
    EXPECT_TRUE(valid(dir + "/run.xml")) << document;
    std::string shown = shown_path(dir + "/one.bin");
    EXPECT_EQ(masked(document), head(shown) +
                                    file_object(shown, 70001, digests(reference_digests_of_file(dir + "/one.bin"),
                                                                      true, "    ")) +
                                    "</dfxml>\n");
    EXPECT_NE(document.find("--dfxml " + dir + "/run.xml</command_line>"), std::string::npos) << document;
    std::filesystem::remove_all(dir);
}

// An image in two segments, long enough that the second is read ahead
// while the first one's MD5 is finished, and its document's parts.
struct TwoSegmentImage {
    std::string dir = make_temp_dir();
    std::vector<std::uint8_t> whole;
    static constexpr std::size_t kFirst = 600000, kSize = 933333;

    TwoSegmentImage() {
        whole = pattern_bytes(kSize, 1);
        write_file(dir + "/image.001", slice(0, kFirst));
        write_file(dir + "/image.002", slice(kFirst, kSize));
    }
    ~TwoSegmentImage() { std::filesystem::remove_all(dir); }

    std::vector<std::uint8_t> slice(std::size_t begin, std::size_t end) const {
        return std::vector<std::uint8_t>(whole.begin() + static_cast<std::ptrdiff_t>(begin),
                                         whole.begin() + static_cast<std::ptrdiff_t>(end));
    }
    std::string byte_run(std::size_t begin, std::size_t end, const char* type) const {
        return "      <byte_run img_offset=\"" + std::to_string(begin) + "\" len=\"" + std::to_string(end - begin) +
               "\" type=\"" + type + "\">\n        <hashdigest type=\"md5\">" +
               lower(reference_digests_of(slice(begin, end)).md5) + "</hashdigest>\n      </byte_run>\n";
    }
    // The document of a merge run whose image has these byte runs.
    std::string document(const std::string& runs) const {
        std::string pattern = shown_path(dir + "/image.*");
        return head(pattern) + file_object(pattern, kSize, "    <byte_runs>\n" + runs + "    </byte_runs>\n" +
                                                               digests(reference_digests_of(whole), false, "    ")) +
               "</dfxml>\n";
    }
};

TEST(Dfxml, MergeRunGivesTheImageWithASegmentRunEach) {
    TwoSegmentImage image;
    const std::string& dir = image.dir;
    RunResult run = run_segmatch({"-m", dir + "/image.*", "--dfxml=" + dir + "/run.xml"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(valid(dir + "/run.xml"));
    EXPECT_EQ(masked(read_text(dir + "/run.xml")),
              image.document(image.byte_run(0, image.kFirst, "segment") +
                             image.byte_run(image.kFirst, image.kSize, "segment")));
}

// With a log of windows, every window whose digest the run computed is a
// byte run of its own, among the segments in the order of the image; a
// window that does not match is there too, with the image's digest.
TEST(Dfxml, MergeRunWithALogGivesItsWindowsToo) {
    TwoSegmentImage image;
    const std::string& dir = image.dir;
    const std::size_t middle = image.kFirst / 2;
    const std::pair<std::size_t, std::size_t> windows[] = {
        {0, middle}, {middle, image.kFirst}, {image.kFirst, image.kSize}};
    std::string log;
    for (const auto& [begin, end] : windows) {
        std::string md5 = lower(reference_digests_of(image.slice(begin, end)).md5);
        if (begin == middle) md5 = std::string(32, '0');  // this one does not match
        log += std::to_string(begin) + " - " + std::to_string(end) + ": " + md5 + "\n";
    }
    write_text(dir + "/image.log", log);
    RunResult run = run_segmatch({"-m", dir + "/image.*", "-v", dir + "/image.log", "--dfxml", dir + "/run.xml"});
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(valid(dir + "/run.xml"));
    EXPECT_EQ(masked(read_text(dir + "/run.xml")),
              image.document(image.byte_run(0, image.kFirst, "segment") + image.byte_run(0, middle, "window") +
                             image.byte_run(middle, image.kFirst, "window") +
                             image.byte_run(image.kFirst, image.kSize, "segment") +
                             image.byte_run(image.kFirst, image.kSize, "window")));
}

TEST(Dfxml, FillRunGivesTheStream) {
    std::string dir = make_temp_dir();
    RunResult run = run_segmatch({"-s", "3", "-c", "65", "--dfxml", dir + "/run.xml"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(valid(dir + "/run.xml"));
    std::string name = "1536 bytes of value 65";
    EXPECT_EQ(masked(read_text(dir + "/run.xml")),
              head(name) + file_object(name, 1536, digests(reference_digests_of(std::vector<std::uint8_t>(1536, 65)),
                                                           false, "    ")) +
                  "</dfxml>\n");
    std::filesystem::remove_all(dir);
}

// The document may name no file the run reads or writes: refused before
// anything is written, the report not even created.
TEST(Dfxml, RefusedWhereItNamesAnInputOrAnotherOutput) {
    std::string dir = make_temp_dir();
    write_file(dir + "/image.001", pattern_bytes(100, 1));
    write_text(dir + "/image.log", "1 0 | 0 | d41d8cd98f00b204e9800998ecf8427e\n");
    const struct {
        std::vector<std::string> args;
        std::string refusal;
    } cases[] = {
        {{"-m", dir + "/image.*", "-o", dir + "/report.txt", "--dfxml", dir + "/image.001"},
         "a segment of the image"},
        {{"-m", dir + "/image.*", "-o", dir + "/report.txt", "-v", dir + "/image.log", "--dfxml", dir + "/image.log"},
         "the hash log"},
        {{"-f", dir + "/image.001", "-o", dir + "/report.txt", "--dfxml", dir + "/image.001"},
         "one of the files to hash"},
        {{"-f", dir + "/image.001", "-o", dir + "/report.txt", "--dfxml=" + dir + "/report.txt"}, "the report file"},
        {{"-m", dir + "/image.*", "-o", dir + "/report.txt", "-v", dir + "/image.log", "-r", dir + "/recover.bat",
          "--dfxml", dir + "/recover.bat"},
         "the recovery batch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        RunResult run = run_segmatch(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("segmatch: "), std::string::npos);
        EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir + "/report.txt"));
        EXPECT_EQ(read_text(dir + "/image.log"), "1 0 | 0 | d41d8cd98f00b204e9800998ecf8427e\n");
    }
    std::filesystem::remove_all(dir);
}

TEST(Dfxml, OptionWithoutAFileIsRefused) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-t", "1", "--dfxml"},
                                                 std::vector<std::string>{"-t", "1", "--dfxml="}}) {
        RunResult run = run_segmatch(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, text_stream("\nthe --dfxml option requires a value\n"));
    }
}

}  // namespace
