#include "jobs/own_files.h"

#include "jobs/escaped_name.h"
#include "jobs/report.h"

OwnFiles::OwnFiles(const RunSettings& settings, const RunOutput& out) {
    add(platform::stream_identity(out.report), "report");
    add(platform::stream_identity(out.status), "standard error");
    if (!settings.verify_path.empty()) add(platform::file_identity(settings.verify_path), "hash log");
    // A batch created later in the run is not in the listing, which is made
    // before the first segment is read.
    if (settings.recovery_on) add(platform::file_identity(settings.recovery_name), "recovery batch");
}

void OwnFiles::add(std::optional<platform::FileIdentity> identity, const char* role) {
    if (identity) files_.push_back(OwnFile{*identity, role});
}

bool OwnFiles::leave_out(const std::string& path, RunOutput& out) const {
    if (files_.empty()) return false;
    std::optional<platform::FileIdentity> identity = platform::file_identity(path);
    if (!identity) return false;
    for (const OwnFile& file : files_) {
        if (file.identity == *identity) {
            write_status(out, "\nLeft out " + escaped_name(path) + ": it is this run's " + file.role + "\n");
            return true;
        }
    }
    return false;
}
