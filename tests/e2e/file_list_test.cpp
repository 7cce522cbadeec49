// Per-file mode against lists of files that md5sum, sha256sum --tag and
// hashdeep write here and now: every file checked against the line that
// names it, the files on one side only, the verdict and the exit status;
// and a log that lists no files refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "tests/e2e/expected.h"
#include "tests/support/run_program.h"

namespace {

void run_shell(const std::string& dir, const std::string& command) {
    ASSERT_EQ(std::system(("cd '" + dir + "' && " + command).c_str()), 0) << command;
}

// Reference digests of a file, kept by its contents: the same contents
// come back in every case, and each look-up costs a python3 start.
ReferenceDigests digests_of(const std::string& path) {
    static std::map<std::string, ReferenceDigests> known;
    std::string bytes = read_text(path);
    auto [place, added] = known.try_emplace(bytes);
    if (added) place->second = reference_digests_of(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return place->second;
}

// Each list names its files as the tool was given them; hashdeep gives full
// paths, as examiners run it on a folder.
struct ListKind {
    const char* name;
    const char* kind;                // as the report's first line names it
    const char* command;             // run in the export folder, writes ../list
    const char* algorithms;          // as the report's first line gives them
    std::string ReferenceDigests::*mismatch;  // the digest a mismatch line shows
    bool full_paths;                 // FILE MISSING gives the full path
};

const ListKind kKinds[] = {
    {"md5sum", "checksum list", "md5sum *.bin > ../list", "md5", &ReferenceDigests::md5, false},
    {"sha256sum --tag", "checksum list", "sha256sum --tag *.bin > ../list", "sha256", &ReferenceDigests::sha256,
     false},
    {"hashdeep", "hashdeep", "hashdeep -c md5,sha256 \"$PWD\"/*.bin > ../list", "md5 sha256", &ReferenceDigests::md5,
     true},
    // Windows' records, in their layouts, made by hand: certutil's outputs
    // one after another, and Get-FileHash's CSV in UTF-16 as PowerShell 5
    // writes it.
    {"certutil", "certutil",
     "for f in *.bin; do printf 'MD5 hash of %s:\\r\\n%s\\r\\nCertUtil: -hashfile command completed "
     "successfully.\\r\\n' \"$PWD/$f\" \"$(md5sum < \"$f\" | cut -c1-32)\"; done > ../list",
     "md5", &ReferenceDigests::md5, true},
    {"Get-FileHash", "Get-FileHash",
     "python3 -c \"import glob, hashlib, os; open('../list', 'w', encoding='utf-16', newline='').write("
     "'#TYPE Microsoft.PowerShell.Commands.FileHashInfo\\r\\n\\\"Algorithm\\\",\\\"Hash\\\",\\\"Path\\\"\\r\\n' + ''.join("
     "'\\\"SHA256\\\",\\\"%s\\\",\\\"%s\\\"\\r\\n' % (hashlib.sha256(open(f, 'rb').read()).hexdigest().upper(), "
     "os.path.abspath(f)) for f in sorted(glob.glob('*.bin'))))\"",
     "sha256", &ReferenceDigests::sha256, true},
};

// What to do to the folder after the list is written.
enum class Change { kNone, kDamaged, kMissing, kExtra };

struct Expected {
    std::string name;     // file name
    std::string path;     // as written
    std::string mark;     // the line after its block
};

// The report in the order the program listed the files (the folder's
// order), built from reference digests.
std::string expected_report(const ListKind& kind, const std::vector<Expected>& files, const std::string& report,
                            const std::string& tail) {
    std::vector<std::pair<std::size_t, std::string>> blocks;
    for (const Expected& file : files) {
        std::string shown = shown_path(file.path);
        std::size_t at = report.find(text_stream("\n File: " + shown + "\n"));
        blocks.emplace_back(at, file_block(shown, digests_of(file.path), {}) + file.mark);
    }
    std::sort(blocks.begin(), blocks.end());
    std::string text = std::string("\nHash log: ") + kind.kind + ", 3 files, " + kind.algorithms + "\n";
    for (const auto& block : blocks) text += block.second;
    return text_stream(text + tail);
}

TEST(FileLists, EachListKindCleanDamagedMissingAndExtra) {
    const struct {
        Change change;
        const char* verdict;
    } cases[] = {
        {Change::kNone, "Verified: 3 of 3 files match the hash list\n"},
        {Change::kDamaged, "NOT VERIFIED: 2 of 3 files match the hash list, 1 MISMATCH\n"},
        {Change::kMissing, "NOT VERIFIED: 2 of 2 files match the hash list, 1 FILE MISSING\n"},
        {Change::kExtra, "NOT VERIFIED: 3 of 4 files match the hash list, 1 NOT IN HASHLOG\n"},
    };
    for (const ListKind& kind : kKinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + " / " + c.verdict);
            std::string dir = make_temp_dir();
            std::string folder = dir + "/export";
            std::filesystem::create_directory(folder);
            std::vector<Expected> files;
            for (int i = 1; i <= 3; ++i) {
                std::string name = "f" + std::to_string(i) + ".bin";
                write_file(folder + "/" + name, pattern_bytes(40000 * i + 7, 50 + i));
                files.push_back({name, folder + "/" + name, ""});
            }
            run_shell(folder, kind.command);
            std::string missing_line;
            int status = 3;
            switch (c.change) {
            case Change::kNone: status = 0; break;
            case Change::kDamaged: {
                write_file(files[1].path, pattern_bytes(80007, 99));
                std::string ours = digests_of(files[1].path).*kind.mismatch;
                files[1].mark = "\n" + shown_path(files[1].path) + ": " + ours + " MISMATCH\n";
                break;
            }
            case Change::kMissing:
                std::filesystem::remove(files[2].path);
                missing_line = "\nFILE MISSING: " + (kind.full_paths ? files[2].path : files[2].name) + "\n";
                files.pop_back();
                break;
            case Change::kExtra:
                write_file(folder + "/extra.bin", pattern_bytes(5, 1));
                files.push_back({"extra.bin", folder + "/extra.bin", ""});
                files.back().mark = "\n" + shown_path(files.back().path) + ": NOT IN HASHLOG\n";
                break;
            }
            RunOptions options;
            options.cwd = dir;
            RunResult run = run_segmatch({"-f", "export/*.bin", "-v", "list"}, options);
            EXPECT_EQ(run.out, expected_report(kind, files, run.out, missing_line + "\n" + c.verdict));
            EXPECT_EQ(run.err, text_stream(c.verdict));
            EXPECT_EQ(run.status, status);
            std::filesystem::remove_all(dir);
        }
    }
}

// Every line that names a file is checked, each in its own algorithm, and
// the digests the options do not ask for are computed for the list alone.
TEST(FileLists, TwoListsInOneFileCheckBothDigests) {
    std::string dir = make_temp_dir();
    write_file(dir + "/a.bin", pattern_bytes(3000, 1));
    run_shell(dir, "md5sum a.bin > list && sha512sum a.bin >> list");
    // A wrong SHA-512 line after a right MD5 line.
    run_shell(dir, "sed -i '2s/^./0/;2s/^00/11/' list");
    RunOptions options;
    options.cwd = dir;
    RunResult run = run_segmatch({"-f", "a.bin", "-v", "list"}, options);
    std::string shown = shown_path(dir + "/a.bin");
    ReferenceDigests d = reference_digests_of_file(dir + "/a.bin");
    std::string verdict = "NOT VERIFIED: 0 of 1 file matches the hash list, 1 MISMATCH\n";
    EXPECT_EQ(run.out, text_stream("\nHash log: checksum list, 1 file, md5 sha512\n" + file_block(shown, d, {}) +
                                   "\n" + shown + ": " + d.sha512 + " MISMATCH\n\n" + verdict));
    EXPECT_EQ(run.status, 3);
    std::filesystem::remove_all(dir);
}

// A log whose lines belong to the segments of an image says nothing of
// files: the run is refused by the log's kind before anything is hashed.
TEST(FileLists, LogsThatListNoFilesAreRefused) {
    const struct {
        const char* text;
        const char* kind;
    } cases[] = {
        {"1 0 | 79 | d41d8cd98f00b204e9800998ecf8427e\n", "numbered pipe"},
        {"0 - 1048576: d41d8cd98f00b204e9800998ecf8427e\n", "dcfldd"},
    };
    std::string dir = make_temp_dir();
    write_file(dir + "/a.bin", pattern_bytes(10, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        write_text(dir + "/image.log", c.text);
        RunResult run = run_segmatch({"-f", dir + "/a.bin", "-v", dir + "/image.log"});
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, text_stream("\nCan't check files against " + shown_path(dir + "/image.log") + ": it is a " +
                                       c.kind + " log, not a list of files\n"));
        EXPECT_EQ(run.status, 2);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
