// Merge runs against the hash records examiners keep besides coreutils'
// lists: lists saved by Windows tools in UTF-16 or with a byte-order mark,
// certutil's and Get-FileHash's outputs, CRC-32 lists, and files that are no
// hash log at all. The lists are written here by Python in the encodings
// the Windows tools use, their digests from Python's hashlib and zlib; no
// file but the report changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "tests/e2e/merge_expected.h"

namespace {

using namespace merge_expected;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

class ListKinds : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = make_temp_dir();
        segments_ = {{"image.001", pattern_bytes(300000, 71)},
                     {"image.002", pattern_bytes(300000, 72)},
                     {"image.003", pattern_bytes(300000, 73)},
                     {"image.004", pattern_bytes(1000, 74)}};
        lay_out(dir_, segments_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // `text` (UTF-8) written to the list in `encoding`, as Python names it:
    // "utf-16" puts the little-endian mark first, as Windows does.
    void write_list(const std::string& text, const std::string& encoding) {
        write_text(dir_ + "/plain", text);
        std::string command = "python3 -c \"import sys; open(sys.argv[2], 'w', encoding=sys.argv[3], newline='')"
                              ".write(open(sys.argv[1], encoding='utf-8', newline='').read())\" '" +
                              dir_ + "/plain' '" + dir_ + "/list' " + encoding;
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::filesystem::remove(dir_ + "/plain");
    }

    RunResult run() {
        RunOptions options;
        options.cwd = dir_;
        return run_segmatch({"-m", "image.0*", "-v", "list"}, options);
    }

    // A run that checks every segment by name: the list's line, the
    // segments (marked as `segments_` says), the verdict; nothing but the
    // list in the folder changes.
    void expect_verified_run(const std::string& head, const std::string& verdict, int status,
                             const std::string& warning = "") {
        std::map<std::string, std::string> before = folder_digests(dir_);
        RunResult result = run();
        std::string report = expected_report(segments_, dir_, "image", {});
        report.insert(report.find("FINAL MD5"), warning);
        EXPECT_EQ(result.out, text_stream("\nHash log: " + head + "\n" + report + "\n" + verdict));
        EXPECT_EQ(mask_clock(result.err), text_stream(status_with(segments_, warning) + verdict));
        EXPECT_EQ(result.status, status);
        EXPECT_EQ(folder_digests(dir_), before);
    }

    std::string digest(const std::string& algorithm, std::size_t k) {
        return reference_digest(algorithm, segments_[k].data);
    }

    std::string md5sum_lines(const char* line_end) {
        std::string text;
        for (std::size_t k = 0; k < segments_.size(); ++k) {
            text += lower(digest("md5", k)) + " *" + segments_[k].name + line_end;
        }
        return text;
    }

    std::string dir_;
    std::vector<Segment> segments_;
};

const char kVerified[] = "Verified: 4 of 4 segments match the hash log\n";

// Notepad's "Unicode" (UTF-16 LE with its mark), its big-endian form, UTF-16
// without a mark, and UTF-8 with one: the same list each time.
TEST_F(ListKinds, EncodingsOfWindowsToolsReadAsTheSameList) {
    for (const char* encoding : {"utf-8-sig", "utf-16", "utf-16-le", "utf-16-be"}) {
        SCOPED_TRACE(encoding);
        write_list(md5sum_lines("\r\n"), encoding);
        expect_verified_run("checksum list, 4 files, md5", kVerified, 0);
    }
}

// certutil -hashfile, one output per segment; Get-FileHash as a table and a
// list redirected by PowerShell 5 (UTF-16) and as Export-Csv. A changed
// byte marks its segment whichever layout names it.
TEST_F(ListKinds, WindowsHashRecordsCheckEachSegment) {
    auto certutil = [&] {
        std::string text;
        for (std::size_t k = 0; k < segments_.size(); ++k) {
            text += "MD5 hash of C:\\case\\" + segments_[k].name + ":\r\n" + lower(digest("md5", k)) +
                    "\r\nCertUtil: -hashfile command completed successfully.\r\n";
        }
        return text;
    };
    auto table = [&] {
        std::string text = "\r\nAlgorithm       Hash" + blanks(67) + "Path\r\n---------       ----" + blanks(67) +
                           "----\r\n";
        for (std::size_t k = 0; k < segments_.size(); ++k) {
            text += "SHA256          " + digest("sha256", k) + "       C:\\case\\" + segments_[k].name + "\r\n";
        }
        return text + "\r\n\r\n";
    };
    auto list = [&] {
        std::string text;
        for (std::size_t k = 0; k < segments_.size(); ++k) {
            text += "\r\nAlgorithm : SHA256\r\nHash      : " + digest("sha256", k) + "\r\nPath      : C:\\case\\" +
                    segments_[k].name + "\r\n";
        }
        return text + "\r\n\r\n";
    };
    auto csv = [&] {
        std::string text = "#TYPE Microsoft.PowerShell.Commands.FileHashInfo\r\n\"Algorithm\",\"Hash\",\"Path\"\r\n";
        for (std::size_t k = 0; k < segments_.size(); ++k) {
            text += "\"SHA1\",\"" + digest("sha1", k) + "\",\"C:\\case\\" + segments_[k].name + "\"\r\n";
        }
        return text;
    };
    const struct {
        const char* name;
        std::function<std::string()> text;
        const char* encoding;
        const char* head;
    } cases[] = {
        {"certutil", certutil, "utf-8", "certutil, 4 files, md5"},
        {"table", table, "utf-16", "Get-FileHash, 4 files, sha256"},
        {"list", list, "utf-16", "Get-FileHash, 4 files, sha256"},
        {"csv", csv, "utf-16", "Get-FileHash, 4 files, sha1"},
    };
    std::vector<std::string> texts;
    for (const auto& c : cases) texts.push_back(c.text());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        write_list(texts[i], cases[i].encoding);
        expect_verified_run(cases[i].head, kVerified, 0);
    }
    segments_[1].data[1000] ^= 0x20;
    segments_[1].mark = Mark::kMismatch;
    lay_out(dir_, segments_);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        write_list(texts[i], cases[i].encoding);
        expect_verified_run(cases[i].head, "NOT VERIFIED: 3 of 4 segments match the hash log, 1 MISMATCH\n", 3);
    }
}

// rhash's SFV list and BSD lines of CRC-32, digests from zlib: each segment
// checked with its CRC-32.
TEST_F(ListKinds, Crc32ListsCheckEachSegment) {
    std::string sfv = "; Generated by hand\r\n";
    std::string bsd;
    for (std::size_t k = 0; k < segments_.size(); ++k) {
        std::string crc = digest("crc32", k);
        sfv += segments_[k].name + " " + crc + "\r\n";
        bsd += "CRC32 (" + segments_[k].name + ") = " + lower(crc) + "\n";
    }
    for (const std::string& text : {sfv, bsd}) {
        write_list(text, "utf-8");
        expect_verified_run("checksum list, 4 files, crc32", kVerified, 0);
    }
    segments_[3].data[10] ^= 0x01;
    segments_[3].mark = Mark::kMismatch;
    lay_out(dir_, segments_);
    write_list(sfv, "utf-8");
    expect_verified_run("checksum list, 4 files, crc32",
                        "NOT VERIFIED: 3 of 4 segments match the hash log, 1 MISMATCH\n", 3);
}

// A UTF-16 line that holds half a surrogate pair is named on both streams;
// it vouches for nothing, and the run cannot pass.
TEST_F(ListKinds, UndecodableLineIsNamed) {
    std::string text = md5sum_lines("\r\n") + "\xED\xA0\xBD" "  image.005\r\n";  // U+D83D alone, as Python writes it
    write_text(dir_ + "/plain", text);
    std::string command = "python3 -c \"import sys; open(sys.argv[2], 'wb').write(b'\\xff\\xfe' + open(sys.argv[1], "
                          "'rb').read().decode('utf-8', 'surrogatepass').encode('utf-16-le', 'surrogatepass'))\" '" +
                          dir_ + "/plain' '" + dir_ + "/list'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::filesystem::remove(dir_ + "/plain");
    expect_verified_run("checksum list, 4 files, md5", kVerified, 2,
                        "\nWARNING: line 5 of " + shown_path(dir_ + "/list") +
                            " cannot be decoded (UTF-16 LE); it vouches for nothing\n");
}

}  // namespace
