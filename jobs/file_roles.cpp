#include "jobs/file_roles.h"

#include <cstddef>

#include "jobs/escaped_name.h"
#include "platform/platform.h"

namespace {

struct RoleText {
    const char* name;  // as the refusal says it
    bool written;      // the run writes to the file
};

// One row for each FileRole, in its order.
constexpr RoleText kRoles[] = {
    {"the report file", true},
    {"the recovery batch", true},
    {"the hash log", false},
    {"a segment of the image", false},
    {"one of the files to hash", false},
    {"the DFXML file", true},
};

const RoleText& role_text(FileRole role) { return kRoles[static_cast<std::size_t>(role)]; }

// A named file as the file system has it before the run.
struct SeenFile {
    FileRole role;
    std::string name;
    std::string full;  // the name as a full path, to compare files that do not exist yet
    platform::FileKind kind;
    std::optional<platform::FileIdentity> identity;
};

SeenFile look_at(FileRole role, const std::string& name) {
    std::string full = platform::full_path(name).value_or(name);
    return SeenFile{role, name, full, platform::file_kind(full), platform::file_identity(full)};
}

// "a named pipe" for a kind of file the run may not write; nullptr for one it may.
const char* unwritable_kind(platform::FileKind kind) {
    switch (kind) {
    case platform::FileKind::kDirectory: return "a directory";
    case platform::FileKind::kPipe: return "a named pipe";
    case platform::FileKind::kSocket: return "a socket";
    case platform::FileKind::kDevice: return "a device";
    default: return nullptr;
    }
}

// By identity when both exist; two names of files not there yet by their
// full paths, as the file system would create them.
bool same_file(const SeenFile& a, const SeenFile& b) {
    if (a.identity || b.identity) return a.identity && b.identity && *a.identity == *b.identity;
    return platform::same_path(a.full, b.full);
}

std::string refusal(const SeenFile& written, const std::string& what) {
    return "segmatch: " + std::string(role_text(written.role).name) + " " + escaped_name(written.name) + " is " +
           what + ": nothing written\n";
}

// The other file is named too when its name is another path to the same file.
std::string clash(const SeenFile& written, const SeenFile& other) {
    std::string what = role_text(other.role).name;
    if (!platform::same_path(written.full, other.full)) what += ", " + escaped_name(other.name);
    return refusal(written, what);
}

// The pattern's matches in the mode's role, for the files the run writes
// that exist already. A match under the written file's own name is said
// rather than another name of it, whatever order the folder lists them in.
std::optional<std::string> clash_with_matches(const std::vector<const SeenFile*>& existing,
                                              const RunSettings& settings) {
    FileRole role = settings.per_file_on ? FileRole::kMatch : FileRole::kSegment;
    platform::PathParts parts = platform::split_path(settings.pattern_path);
    std::string directory = parts.drive + parts.directory;
    std::optional<std::string> found;
    platform::list_matches(settings.pattern_path, [&](const platform::DirEntry& entry) {
        std::string path = directory + entry.name;
        // Only the identity of a match matters here, not its kind.
        SeenFile match{role, path, path, platform::FileKind::kRegular, platform::file_identity(path)};
        for (const SeenFile* written : existing) {
            if (!same_file(*written, match)) continue;
            bool own_name = platform::same_path(written->full, path);
            if (!found || own_name) found = clash(*written, match);
            if (own_name) return false;
        }
        return true;
    });
    return found;
}

}  // namespace

std::optional<std::string> refuse_named_files(const std::vector<RoleFile>& named, const RunSettings& settings) {
    std::vector<SeenFile> seen;
    for (const RoleFile& file : named) seen.push_back(look_at(file.role, file.path));
    std::vector<const SeenFile*> existing;  // written files that are there already
    for (const SeenFile& written : seen) {
        if (!role_text(written.role).written) continue;
        if (const char* kind = unwritable_kind(written.kind)) {
            return refusal(written, std::string(kind) + ", not a regular file");
        }
        // The null device is every run's to write to, in any role.
        if (written.kind == platform::FileKind::kNullDevice) continue;
        for (const SeenFile& other : seen) {
            if (other.role != written.role && same_file(written, other)) return clash(written, other);
        }
        if (written.identity) existing.push_back(&written);
    }
    if (existing.empty() || (!settings.per_file_on && !settings.merge_on)) return std::nullopt;
    return clash_with_matches(existing, settings);
}
