// Win32 names: the command line in UTF-8, full paths, the parts of a path,
// devices, directory listings and file identity. Names are UTF-8 within the
// program and go to the wide-character calls in the \\?\ form, so that any
// name of any length is reached; wildcard matching is the system's own
// (letter case ignored, `*.*` also matching names without a dot).
#include <algorithm>
#include <cctype>

#include "platform/platform.h"
#include "platform/win32_internal.h"

#include <io.h>
#include <shellapi.h>
#include <winioctl.h>

namespace platform {

namespace win32 {

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return std::wstring();
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string narrow(std::wstring_view wide) {
    if (wide.empty()) return std::string();
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                     nullptr);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                        nullptr);
    return text;
}

std::optional<std::string> utf8_from_code_page(std::string_view text, UINT code_page) {
    if (text.empty()) return std::string();
    int length = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                     nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return narrow(wide);
}

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// \\?\ or \\.\ (or //?/, //./) at the start of `path`; the character
// between the separators, or 0.
char verbatim_mark(const std::string& path) {
    if (path.size() < 4 || !is_separator(path[0]) || !is_separator(path[1]) || !is_separator(path[3])) return 0;
    return path[2] == '?' || path[2] == '.' ? path[2] : 0;
}

std::string ascii_lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool is_verbatim_form(const std::string& path) { return verbatim_mark(path) != 0; }

bool is_dos_device_name(const std::string& name) {
    std::string stem = name.substr(0, name.find_first_of(".:"));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (stem == device) return true;
    }
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

std::string last_component(const std::string& path) {
    PathParts parts = split_path(path);
    return parts.base + parts.extension;
}

std::wstring system_path(const std::string& path) {
    if (is_verbatim_form(path)) return widen(path);
    std::string full = full_path(path).value_or(path);
    std::string prefixed;
    if (full.size() > 2 && is_separator(full[0]) && is_separator(full[1])) {
        prefixed = "\\\\?\\UNC\\" + full.substr(2);
    } else if (full.size() > 2 && full[1] == ':' && is_separator(full[2])) {
        prefixed = "\\\\?\\" + full;
    } else {
        return widen(full);  // not a full path after all: as it is
    }
    // The \\?\ form takes every character literally: '/' is no separator there.
    std::replace(prefixed.begin(), prefixed.end(), '/', '\\');
    return widen(prefixed);
}

}  // namespace win32

using win32::is_dos_device_name;
using win32::last_component;
using win32::narrow;
using win32::widen;

namespace {

// A last component that the system rewrites when it makes a full path:
// nul.001 into the device \\.\nul, "trail." and "trails " into "trail" and
// "trails". "." and ".." are left to the system to resolve.
bool system_rewrites(const std::string& name) {
    if (name.find_first_not_of('.') == std::string::npos) return false;
    return is_dos_device_name(name) || name.back() == '.' || name.back() == ' ';
}

std::optional<std::string> system_full_path(const std::string& name) {
    std::wstring wide = widen(name);
    DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return std::nullopt;
    std::wstring buffer(needed, L'\0');
    DWORD length = GetFullPathNameW(wide.c_str(), needed, buffer.data(), nullptr);
    if (length == 0 || length >= needed) return std::nullopt;
    buffer.resize(length);
    return narrow(buffer);
}

// Whether `path` holds only text valid as UTF-8; anything else is a name in
// the ANSI code page.
bool is_utf8(const std::string& path) { return win32::utf8_from_code_page(path, CP_UTF8).has_value(); }

std::optional<FileIdentity> identity_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info {};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

DirEntry entry_of(const WIN32_FIND_DATAW& found) {
    DirEntry entry;
    entry.name = narrow(found.cFileName);
    entry.size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    entry.is_directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return entry;
}

// A device as its own listing: the last part of its path as the name, its
// length (0 when it cannot be opened, which the open will then say).
DirEntry device_entry(const std::string& path) {
    DirEntry entry;
    PathParts parts = split_path(path);
    entry.name = parts.base + parts.extension;
    HANDLE handle = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        entry.size = win32::device_length(handle).value_or(0);
        CloseHandle(handle);
    }
    return entry;
}

}  // namespace

namespace win32 {

std::optional<std::uint64_t> device_length(HANDLE handle) {
    GET_LENGTH_INFORMATION info {};
    DWORD returned = 0;
    // Where the system does not tell (Wine has no such call), the device is
    // read until it ends, and an early end cannot be told from the real one.
    if (!DeviceIoControl(handle, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &info, sizeof info, &returned, nullptr)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.Length.QuadPart);
}

std::uint32_t device_sector_size(HANDLE handle) {
    DISK_GEOMETRY geometry {};
    DWORD returned = 0;
    if (DeviceIoControl(handle, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry, sizeof geometry, &returned,
                        nullptr) &&
        geometry.BytesPerSector > 0) {
        return geometry.BytesPerSector;
    }
    return 512;
}

}  // namespace win32

// ---- command line ------------------------------------------------------------

std::vector<std::string> command_line_words(int argc, char** argv) {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    if (!words) {
        result.assign(argv, argv + argc);
        return result;
    }
    for (int i = 0; i < count; ++i) result.push_back(narrow(words[i]));
    LocalFree(words);
    return result;
}

bool shell_expands_wildcards() { return false; }

bool is_help_word(const std::string& word) { return word == "/?"; }

// ---- paths -----------------------------------------------------------------

std::optional<std::string> full_path(const std::string& name) {
    if (win32::is_verbatim_form(name)) return name;  // taken as written, by the system as well
    // "" is not a name to the system: it means the current directory,
    // exactly as "." does.
    std::string asked = name.empty() ? std::string(".") : name;
    std::string last = last_component(asked);
    if (!system_rewrites(last)) return system_full_path(asked);
    // The directory is resolved alone, and the name stays as it is in it.
    PathParts parts = split_path(asked);
    std::optional<std::string> directory =
        system_full_path(parts.drive + (parts.directory.empty() ? std::string(".") : parts.directory));
    if (!directory) return std::nullopt;
    std::string result = *directory;
    if (result.back() != '\\' && result.back() != '/') result += '\\';
    return result + last;
}

bool is_device_path(const std::string& path) {
    char mark = win32::verbatim_mark(path);
    if (mark == '.') return path.size() > 4;  // \\.\PhysicalDrive0, \\.\C:, \\.\Harddisk0Partition1
    if (mark != '?') return false;
    std::string rest = win32::ascii_lower(path.substr(4));
    bool volume_letter = rest.size() == 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':';
    bool volume_name = rest.rfind("volume{", 0) == 0 && rest.find('\\') == std::string::npos;
    return rest.rfind("globalroot\\", 0) == 0 || volume_letter || volume_name;
}

PathParts split_path(const std::string& path) {
    PathParts parts;
    std::size_t start = 0;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = path.substr(0, 2);
        start = 2;
    }
    // In UTF-8 no byte of a character but '\\' itself is '\\'; a name in the
    // ANSI code page may have it as the trail byte of a double-byte
    // character, which is skipped.
    bool code_page = !is_utf8(path);
    std::size_t name_start = start;
    for (std::size_t i = start; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (code_page && IsDBCSLeadByte(c)) {
            ++i;
        } else if (c == '\\' || c == '/') {
            name_start = i + 1;
        }
    }
    parts.directory = path.substr(start, name_start - start);
    split_name(path.substr(name_start), parts);
    return parts;
}

// ---- directory listing -----------------------------------------------------

bool list_matches(const std::string& pattern,
                  const std::function<bool(const DirEntry&)>& visit) {
    if (is_device_path(pattern)) {
        visit(device_entry(pattern));
        return true;
    }
    WIN32_FIND_DATAW found {};
    HANDLE search = FindFirstFileW(win32::system_path(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    while (visit(entry_of(found)) && FindNextFileW(search, &found)) {
    }
    FindClose(search);
    return true;
}

std::optional<DirEntry> find_entry(const std::string& path) {
    if (is_device_path(path)) return device_entry(path);
    WIN32_FIND_DATAW found {};
    HANDLE search = FindFirstFileW(win32::system_path(path).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    FindClose(search);
    return entry_of(found);
}

// ---- file identity -------------------------------------------------------------

std::optional<FileIdentity> file_identity(const std::string& path) {
    // No access asked, and every other opener let be: only the file's
    // information is read.
    HANDLE handle = CreateFileW(win32::system_path(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<FileIdentity> identity = GetFileType(handle) == FILE_TYPE_DISK ? identity_of(handle) : std::nullopt;
    CloseHandle(handle);
    return identity;
}

std::optional<FileIdentity> stream_identity(std::FILE* stream) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
    return identity_of(handle);
}

}  // namespace platform
