// Win32 side of the platform layer. Names are narrow strings handed to the
// `...A` calls byte for byte, read in the code page of the process's file-API
// mode (ANSI, or OEM for the second open attempt). Wildcard matching is the
// system's own: case-insensitive, `*.*` also matching names without a dot.
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace platform {

namespace {

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

std::intptr_t as_value(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9 (and the console's CONIN$ and
// CONOUT$), in any letter case: the system opens the device for such a
// name in any directory and with any extension (nul.001 is NUL).
std::string dos_device_stem(const std::string& name) {
    std::string stem = name.substr(0, name.find_first_of(".:"));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return stem;
}

bool is_dos_device_name(const std::string& name) {
    std::string stem = dos_device_stem(name);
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

// The name to hand the system for a file of ours. A full path whose last
// component is a DOS device name goes in the \\?\ form, which the system
// takes as a file name and not as the device; every other path goes as it
// is (the \\?\ form would also lift the limit of MAX_PATH that the rest of
// the program keeps to).
std::string system_path(const std::string& path) {
    if (!is_dos_device_name(last_component(path))) return path;
    std::string full;
    if (path.size() > 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/')) {
        if (path[2] == '?' || path[2] == '.') return path;  // already a device or \\?\ path
        full = "\\\\?\\UNC\\" + path.substr(2);
    } else if (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) {
        full = "\\\\?\\" + path;
    } else {
        return path;  // not a full path
    }
    std::replace(full.begin(), full.end(), '/', '\\');
    return full;
}

std::optional<std::string> system_full_path(const std::string& name) {
    char buffer[MAX_PATH];
    DWORD length = GetFullPathNameA(name.c_str(), sizeof buffer, buffer, nullptr);
    // 0 is a failure; a result that does not fit comes back as the size it needs.
    if (length == 0 || length > max_path_chars()) return std::nullopt;
    return std::string(buffer, length);
}

std::optional<FileIdentity> identity_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info {};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

HANDLE stream_handle(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

bool is_directory_attribute(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool handle_is_directory(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info {};
    return GetFileInformationByHandle(handle, &info) != FALSE &&
           is_directory_attribute(info.dwFileAttributes);
}

DirEntry entry_of(const WIN32_FIND_DATAA& found) {
    DirEntry entry;
    entry.name = found.cFileName;
    entry.size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    entry.is_directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return entry;
}

// Read access, readers only beside us: a file another process is writing
// is refused. Backup semantics let a directory open too. The attribute
// bits only matter when a file is created, which OPEN_EXISTING never does.
HANDLE create_for_reading(const std::string& name) {
    return CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN |
                           FILE_ATTRIBUTE_READONLY,
                       nullptr);
}

// The name is tried as ANSI text first and then as OEM text, since a name
// typed at a console or written by a DOS-era tool may be in either. The
// file-API mode is left as it was found, except that ANSI stays set when
// the first attempt succeeds (the mode a process starts in).
HANDLE open_in_either_code_page(const std::string& name) {
    bool was_ansi = AreFileApisANSI() != FALSE;
    if (!was_ansi) SetFileApisToANSI();
    HANDLE handle = create_for_reading(name);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    SetFileApisToOEM();
    handle = create_for_reading(name);
    if (was_ansi) SetFileApisToANSI();
    return handle;
}

// A zone name of the system's zone record as narrow text in the ANSI code page.
std::string narrow_zone_name(const WCHAR* name) {
    char text[sizeof(TIME_ZONE_INFORMATION::StandardName)] = {};
    int length = WideCharToMultiByte(CP_ACP, 0, name, -1, text, sizeof text - 1, nullptr, nullptr);
    return length > 0 ? std::string(text) : std::string();
}

ZoneInfo zone_from_environment() {
    ZoneInfo zone;
    zone.standard_name = _tzname[0] ? _tzname[0] : "";
    zone.daylight_name = _tzname[1] ? _tzname[1] : "";
    zone.offset_seconds = _timezone;
    zone.observes_daylight = _daylight != 0 && !zone.daylight_name.empty();
    return zone;
}

ZoneInfo zone_from_system() {
    ZoneInfo zone;
    TIME_ZONE_INFORMATION info {};
    if (GetTimeZoneInformation(&info) == TIME_ZONE_ID_INVALID) return zone;
    zone.standard_name = narrow_zone_name(info.StandardName);
    zone.daylight_name = narrow_zone_name(info.DaylightName);
    zone.offset_seconds = info.Bias * 60L;
    // A zone without a daylight rule has a zero month in its switch date.
    zone.observes_daylight = info.DaylightDate.wMonth != 0 && !zone.daylight_name.empty();
    return zone;
}

}  // namespace

std::size_t max_path_chars() { return MAX_PATH - 1; }

// ---- paths -----------------------------------------------------------------

std::optional<std::string> full_path(const std::string& name) {
    // "" is not a name to the system: it means the current directory,
    // exactly as "." does.
    std::string asked = name.empty() ? std::string(".") : name;
    std::string last = last_component(asked);
    if (!is_dos_device_name(last)) return system_full_path(asked);
    // The system resolves nul.001 to the device (\\.\nul): the directory is
    // resolved alone, and the name stays a name in it.
    PathParts parts = split_path(asked);
    std::optional<std::string> directory =
        system_full_path(parts.drive + (parts.directory.empty() ? std::string(".") : parts.directory));
    if (!directory) return std::nullopt;
    std::string result = *directory;
    if (result.back() != '\\' && result.back() != '/') result += '\\';
    result += last;
    if (result.size() > max_path_chars()) return std::nullopt;
    return result;
}

PathParts split_path(const std::string& path) {
    PathParts parts;
    std::size_t start = 0;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = path.substr(0, 2);
        start = 2;
    }
    // The trail byte of a double-byte character may equal '\\': skip it.
    std::size_t name_start = start;
    for (std::size_t i = start; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (IsDBCSLeadByte(c)) {
            ++i;
        } else if (c == '\\' || c == '/') {
            name_start = i + 1;
        }
    }
    parts.directory = path.substr(start, name_start - start);
    std::string name = path.substr(name_start);
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        parts.base = name;
    } else {
        parts.base = name.substr(0, dot);
        parts.extension = name.substr(dot);
    }
    return parts;
}

// ---- directory listing -----------------------------------------------------

bool list_matches(const std::string& pattern,
                  const std::function<bool(const DirEntry&)>& visit) {
    WIN32_FIND_DATAA found {};
    HANDLE search = FindFirstFileA(system_path(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    while (visit(entry_of(found)) && FindNextFileA(search, &found)) {
    }
    FindClose(search);
    return true;
}

std::optional<DirEntry> find_entry(const std::string& path) {
    WIN32_FIND_DATAA found {};
    HANDLE search = FindFirstFileA(system_path(path).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    FindClose(search);
    return entry_of(found);
}

// ---- file identity -------------------------------------------------------------

std::optional<FileIdentity> file_identity(const std::string& path) {
    // No access asked, and every other opener let be: only the file's
    // information is read.
    HANDLE handle = CreateFileA(system_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<FileIdentity> identity = GetFileType(handle) == FILE_TYPE_DISK ? identity_of(handle) : std::nullopt;
    CloseHandle(handle);
    return identity;
}

std::optional<FileIdentity> stream_identity(std::FILE* stream) {
    HANDLE handle = stream_handle(stream);
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
    return identity_of(handle);
}

// ---- what a name stands for -------------------------------------------------------

FileKind file_kind(const std::string& path) {
    // The name goes as the report and the batch are opened with it, so
    // that a device name means the device here as it will there.
    if (is_directory_attribute(GetFileAttributesA(path.c_str()))) return FileKind::kDirectory;
    HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FileKind::kAbsent;
    DWORD type = GetFileType(handle);
    CloseHandle(handle);
    if (type == FILE_TYPE_DISK) return FileKind::kRegular;
    if (type == FILE_TYPE_PIPE) return FileKind::kPipe;
    if (type == FILE_TYPE_CHAR && dos_device_stem(last_component(path)) == "NUL") return FileKind::kNullDevice;
    return FileKind::kDevice;
}

bool same_path(const std::string& a, const std::string& b) {
    // Names are in the ANSI code page; the file system folds letter case
    // over the whole of Unicode, as CompareStringOrdinal does.
    auto wide = [](const std::string& text) {
        int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring result(static_cast<std::size_t>(std::max(length, 0)), L'\0');
        if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
        return result;
    };
    std::wstring wide_a = wide(a);
    std::wstring wide_b = wide(b);
    return CompareStringOrdinal(wide_a.data(), static_cast<int>(wide_a.size()), wide_b.data(),
                                static_cast<int>(wide_b.size()), TRUE) == CSTR_EQUAL;
}

// ---- input files -------------------------------------------------------------

InputFile::InputFile(InputFile&& other) noexcept
    : handle_(other.handle_), is_directory_(other.is_directory_), is_regular_(other.is_regular_) {
    other.handle_ = kClosed;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        is_directory_ = other.is_directory_;
        is_regular_ = other.is_regular_;
        other.handle_ = kClosed;
    }
    return *this;
}

InputFile::~InputFile() { close(); }

InputFile InputFile::open(const std::string& name) {
    static_assert(kClosed == -1, "the closed value must be INVALID_HANDLE_VALUE");
    InputFile file;
    HANDLE handle = open_in_either_code_page(system_path(name));
    if (handle == INVALID_HANDLE_VALUE) return file;
    // A character device (NUL, a serial port) or a pipe has no contents of
    // its own to hash, and may never end.
    DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        CloseHandle(handle);
        return file;
    }
    LARGE_INTEGER size {};
    file.handle_ = as_value(handle);
    file.is_directory_ = handle_is_directory(handle);
    file.is_regular_ = !file.is_directory_ && type == FILE_TYPE_DISK && GetFileSizeEx(handle, &size);
    return file;
}

std::int64_t InputFile::read(void* buffer, std::uint32_t capacity) {
    if (is_directory_) return 0;
    DWORD count = 0;
    if (!ReadFile(as_handle(handle_), buffer, capacity, &count, nullptr)) return -1;
    return count;
}

std::optional<std::uint64_t> InputFile::regular_file_size() const {
    LARGE_INTEGER size {};
    if (!is_regular_ || !GetFileSizeEx(as_handle(handle_), &size)) return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

void InputFile::close() {
    if (handle_ == kClosed) return;
    CloseHandle(as_handle(handle_));
    handle_ = kClosed;
}

// ---- text files ----------------------------------------------------------------

std::FILE* open_text_file(const std::string& name, const char* mode) {
    if (is_directory_attribute(GetFileAttributesA(name.c_str()))) {
        errno = EISDIR;
        return nullptr;
    }
    if (std::string(mode) != "a+") return std::fopen(name.c_str(), mode);
    // A report is opened for appending data only: the system then puts
    // every write at the end of the file in one step, whoever else appends
    // to it (the C library's "a+" seeks to the end and then writes, and a
    // second writer can come between the two).
    HANDLE handle = CreateFileA(name.c_str(), FILE_READ_DATA | FILE_APPEND_DATA | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EACCES;
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_APPEND | _O_TEXT);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "a");
    if (!file) _close(fd);
    return file;
}

bool file_exists(const std::string& name) {
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::uint64_t> regular_file_size(std::FILE* stream) {
    if (!stream) return std::nullopt;
    HANDLE handle = stream_handle(stream);
    LARGE_INTEGER size;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

bool is_character_device(std::FILE* stream) {
    HANDLE handle = stream_handle(stream);
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR;
}

bool write_at_once(std::FILE* stream, std::string_view text) {
    if (std::fflush(stream) != 0) return false;
    HANDLE handle = stream_handle(stream);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // The C library would write a text stream's CR LF in pieces of its
    // buffer's size: the whole text is put in that form here instead.
    std::string lines;
    lines.reserve(text.size() + text.size() / 32);
    for (char c : text) {
        if (c == '\n') lines += '\r';
        lines += c;
    }
    // Runs appending to one report take turns through a lock on one byte
    // far past any end of file: the system's own append is one step on
    // Windows, but not where Windows is emulated (Wine reads the size, then
    // writes there).
    OVERLAPPED turn {};
    turn.OffsetHigh = 0x7FFFFFFF;
    bool locked = GetFileType(handle) == FILE_TYPE_DISK &&
                  LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn);
    std::string_view left = lines;
    bool written_whole = true;
    while (!left.empty() && written_whole) {
        DWORD written = 0;
        DWORD count = static_cast<DWORD>(std::min<std::size_t>(left.size(), 1u << 30));
        written_whole = WriteFile(handle, left.data(), count, &written, nullptr) && written > 0;
        left.remove_prefix(written);
    }
    if (locked) UnlockFileEx(handle, 0, 1, 0, &turn);
    return written_whole;
}

// ---- standard streams --------------------------------------------------------------

void reopen_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        intptr_t handle = _get_osfhandle(fd);
        if (handle != -1 && handle != -2) continue;  // -2: a stream with no console behind it
        int null_device = _open("NUL", _O_RDWR);
        if (null_device >= 0 && null_device != fd) {
            _dup2(null_device, fd);
            _close(null_device);
        }
    }
}

// ---- clocks and time zone --------------------------------------------------------

std::int64_t calendar_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::uint64_t steady_milliseconds() { return GetTickCount64(); }

void sleep_milliseconds(unsigned ms) { Sleep(ms); }

std::string local_time_text(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts {};
    if (localtime_s(&parts, &t) != 0) return "";
    return format_ctime(parts);
}

std::string gmt_time_text(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts {};
    if (gmtime_s(&parts, &t) != 0) return "";
    return format_ctime(parts);
}

ZoneInfo read_time_zone() {
    _tzset();
    const char* tz = std::getenv("TZ");
    return tz && *tz ? zone_from_environment() : zone_from_system();
}

// ---- console -----------------------------------------------------------------------

void clear_console() {
    std::fflush(stdout);
    if (std::system("cls") != 0) {
        // No console to clear: nothing to do.
    }
}

// The console is driven through its own calls, which every Windows console
// takes (and Windows Terminal, through its console host): the text is put
// into the screen buffer at a place, and the cursor is moved only to come
// back from line ends.
namespace {

HANDLE console_of(std::FILE* stream) {
    int fd = _fileno(stream);
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool read_console(HANDLE console, CONSOLE_SCREEN_BUFFER_INFO& info) {
    return console != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(console, &info) != FALSE;
}

// `text` at `at`, and blanks from its end to the end of the row.
void put_row_text(HANDLE console, const CONSOLE_SCREEN_BUFFER_INFO& info, const std::string& text, COORD at) {
    DWORD done = 0;
    WriteConsoleOutputCharacterA(console, text.data(), static_cast<DWORD>(text.size()), at, &done);
    auto end = static_cast<SHORT>(at.X + text.size());
    if (end >= info.dwSize.X) return;
    FillConsoleOutputCharacterA(console, ' ', static_cast<DWORD>(info.dwSize.X - end), COORD{end, at.Y}, &done);
}

}  // namespace

std::optional<Terminal> Terminal::of(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (!read_console(console_of(stream), info)) return std::nullopt;
    return Terminal(stream);
}

std::size_t Terminal::columns() const {
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (!read_console(console_of(stream_), info) || info.dwSize.X <= 0) return 0;
    return static_cast<std::size_t>(info.dwSize.X);
}

void Terminal::show_at_cursor(const std::string& text) const {
    std::fflush(stdout);
    std::fflush(stream_);
    HANDLE console = console_of(stream_);
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (read_console(console, info)) put_row_text(console, info, text, info.dwCursorPosition);
}

void Terminal::clear_at_cursor() const { show_at_cursor(""); }

void Terminal::show_below(const std::vector<std::string>& rows) const {
    std::fflush(stdout);
    std::fflush(stream_);
    HANDLE console = console_of(stream_);
    CONSOLE_SCREEN_BUFFER_INFO before {};
    if (rows.empty() || !read_console(console, before)) return;
    // Line ends make the rows (scrolling the buffer at its foot, as the
    // program's own next ones would); the cursor then goes back up.
    std::fputs(std::string(rows.size(), '\n').c_str(), stream_);
    std::fflush(stream_);
    CONSOLE_SCREEN_BUFFER_INFO after {};
    if (!read_console(console, after)) return;
    SHORT row = static_cast<SHORT>(after.dwCursorPosition.Y - rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        put_row_text(console, after, rows[i], COORD{0, static_cast<SHORT>(row + 1 + i)});
    }
    SetConsoleCursorPosition(console, COORD{before.dwCursorPosition.X, row});
}

void Terminal::clear_below(std::size_t count) const {
    HANDLE console = console_of(stream_);
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (!read_console(console, info)) return;
    int last = std::min<int>(info.dwCursorPosition.Y + static_cast<int>(count), info.dwSize.Y - 1);
    for (int row = info.dwCursorPosition.Y + 1; row <= last; ++row) {
        put_row_text(console, info, "", COORD{0, static_cast<SHORT>(row)});
    }
}

// ---- processors ----------------------------------------------------------------

unsigned usable_processor_count() {
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0) {
        unsigned count = 0;
        for (; process_mask != 0; process_mask &= process_mask - 1) ++count;
        return count;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1u;
}

}  // namespace platform
