// The files a run names, by the part each plays: the files it writes (the
// report, the recovery batch) and those it reads (the hash log, the matches
// of its pattern). A file the run writes must be a regular file or the null
// device, since a pipe or a device may take the run's text and never end;
// and it must be no other file the run names, or the run would write into
// its own evidence. Both are checked before any file is opened, so that a
// refused run has written nothing. A new file the run writes is one more
// role in the table of file_roles.cpp.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jobs/run_settings.h"

enum class FileRole { kReport, kBatch, kHashLog, kSegment, kMatch, kDfxml };

// A file the command line names, in the role its option gives it.
struct RoleFile {
    FileRole role;
    std::string path;  // as the run shows it: a full path, or the batch's name as typed
};

// The line that refuses the run, "segmatch: the report file <name> is a
// segment of the image: nothing written\n", or nullopt when every file of
// `named` that the run writes may be written. The matches of the pattern
// (segments in merge mode, files to hash in per-file mode) are looked at
// only when a file the run writes exists already: one it creates is no
// match of the pattern before the run.
std::optional<std::string> refuse_named_files(const std::vector<RoleFile>& named, const RunSettings& settings);
