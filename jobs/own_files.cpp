#include "jobs/own_files.h"

#include "jobs/escaped_name.h"
#include "jobs/report.h"

OwnFiles::OwnFiles(const RunSettings& settings, const RunOutput& out) {
    add(platform::stream_identity(out.report), "report");
    add(platform::stream_identity(out.status), "standard error");
    if (!settings.verify_path.empty()) add(platform::file_identity(settings.verify_path), "hash log");
    // The recovery batch is not among them: one that is there before the
    // run and matches the pattern refuses the run (jobs/file_roles.h), and
    // one the run creates is created after the listing.
}

void OwnFiles::add(std::optional<platform::FileIdentity> identity, const char* role) {
    if (identity) files_.push_back(OwnFile{*identity, role});
}

const OwnFiles::OwnFile* OwnFiles::find(const std::string& path) const {
    if (files_.empty()) return nullptr;
    std::optional<platform::FileIdentity> identity = platform::file_identity(path);
    if (!identity) return nullptr;
    for (const OwnFile& file : files_) {
        if (file.identity == *identity) return &file;
    }
    return nullptr;
}

bool OwnFiles::is_own(const std::string& path) const { return find(path) != nullptr; }

bool OwnFiles::leave_out(const std::string& path, RunOutput& out) const {
    const OwnFile* file = find(path);
    if (file) write_status(out, "\nLeft out " + escaped_name(path) + ": it is this run's " + file->role + "\n");
    return file != nullptr;
}
