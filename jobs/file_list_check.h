// Per-file mode against a list of files and their digests (md5sum and the
// like, hashdeep, or any other kind of log that vouches for files by name):
// every file hashed is checked against every line of the list that names
// it, by its base name with letter case ignored, in the algorithm that line
// gives. The files the list names that the pattern did not match are said
// after the last file, and the verdict counts files as merge mode counts
// segments.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "jobs/verdict.h"
#include "stream/digest_run.h"

class HashLog;

// What the verdict of a per-file run calls things.
inline constexpr VerdictWords kFileWords{"file", "files", "hash list", "FILE MISSING", "FILE NOT IN LIST"};

class FileListCheck {
public:
    // `log` must be a log whose kind checks by file name.
    explicit FileListCheck(HashLog& log);

    // What was read: "\nHash log: checksum list, 4 files, md5\n".
    const std::string& head_line() const { return head_line_; }
    // The algorithms the list gives digests of (1 << index each), which
    // every file is hashed with whether the options ask for them or not.
    unsigned algorithms() const { return algorithms_; }

    // The file at `path` was hashed whole to `digests` (upper-case): the
    // lines that follow its block, "\n<path>: <digest> MISMATCH\n" or
    // "\n<path>: NOT IN HASHLOG\n", or "" for a match.
    std::string check_file(const std::string& path, const DigestTexts& digests);
    // The file at `path` could not be hashed whole: not checked, and not
    // missing either.
    void count_unread(const std::string& path);

    // "\nFILE MISSING: <name as the list writes it>\n" for each file listed
    // and not checked, in the list's order.
    std::string missing_lines() const;
    VerificationCounts counts() const;

private:
    struct Expected {
        HashAlgorithm algorithm = HashAlgorithm::kMd5;
        std::string hash;  // upper-case
    };
    struct Listed {
        std::string name;  // as the list first writes it
        std::vector<Expected> lines;
        bool seen = false;
    };

    std::string head_line_;
    unsigned algorithms_ = 0;
    std::vector<Listed> listed_;                  // in the list's order
    std::map<std::string, std::size_t> by_name_;  // folded base name -> index into listed_
    VerificationCounts counts_;
};
