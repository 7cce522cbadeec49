// The files a run writes or reads besides its inputs: the report it
// created, standard output and standard error when they go to files, and
// the hash log. A pattern may match them (a new report in the folder it
// hashes, a log beside its segments), and a file that changes while it is
// hashed, or is the record of the hashing itself, must not pass for
// evidence.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jobs/run_settings.h"
#include "platform/platform.h"

class OwnFiles {
public:
    // Takes the identity of each file that exists now.
    OwnFiles(const RunSettings& settings, const RunOutput& out);

    // True when `path` is one of the run's own files (by identity: another
    // name of the same file counts too).
    bool is_own(const std::string& path) const;
    // The same, and says so on the status stream.
    bool leave_out(const std::string& path, RunOutput& out) const;

private:
    struct OwnFile {
        platform::FileIdentity identity;
        const char* role;  // "report", "hash log", ...
    };
    const OwnFile* find(const std::string& path) const;
    void add(std::optional<platform::FileIdentity> identity, const char* role);

    std::vector<OwnFile> files_;
};
