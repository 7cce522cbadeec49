// Win32 side of the platform layer. Names are narrow strings handed to the
// `...A` calls byte for byte, read in the code page of the process's file-API
// mode (ANSI, or OEM for the second open attempt). Wildcard matching is the
// system's own: case-insensitive, `*.*` also matching names without a dot.
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <io.h>
#include <windows.h>

namespace platform {

namespace {

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

std::intptr_t as_value(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

bool is_directory_attribute(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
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
    char buffer[MAX_PATH];
    DWORD length = GetFullPathNameA(asked.c_str(), sizeof buffer, buffer, nullptr);
    // 0 is a failure; a result that does not fit comes back as the size it needs.
    if (length == 0 || length > max_path_chars()) return std::nullopt;
    return std::string(buffer, length);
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
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    while (visit(entry_of(found)) && FindNextFileA(search, &found)) {
    }
    FindClose(search);
    return true;
}

std::optional<DirEntry> find_entry(const std::string& path) {
    WIN32_FIND_DATAA found {};
    HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    FindClose(search);
    return entry_of(found);
}

// ---- input files -------------------------------------------------------------

InputFile::InputFile(InputFile&& other) noexcept
    : handle_(other.handle_), is_directory_(other.is_directory_), size_(other.size_) {
    other.handle_ = kClosed;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        is_directory_ = other.is_directory_;
        size_ = other.size_;
        other.handle_ = kClosed;
    }
    return *this;
}

InputFile::~InputFile() { close(); }

InputFile InputFile::open(const std::string& name) {
    static_assert(kClosed == -1, "the closed value must be INVALID_HANDLE_VALUE");
    InputFile file;
    HANDLE handle = open_in_either_code_page(name);
    if (handle == INVALID_HANDLE_VALUE) return file;
    file.handle_ = as_value(handle);
    // ReadFile fails on a directory handle; a directory reads as empty
    // instead. A device has no file size to tell.
    BY_HANDLE_FILE_INFORMATION info {};
    if (GetFileInformationByHandle(handle, &info) != FALSE) {
        file.is_directory_ = is_directory_attribute(info.dwFileAttributes);
        if (!file.is_directory_) {
            file.size_ = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        }
    }
    return file;
}

std::int64_t InputFile::read(void* buffer, std::uint32_t capacity) {
    if (is_directory_) return 0;
    DWORD count = 0;
    if (!ReadFile(as_handle(handle_), buffer, capacity, &count, nullptr)) return -1;
    return count;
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
    return std::fopen(name.c_str(), mode);
}

bool file_exists(const std::string& name) {
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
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
