// Win32 clocks, time zone, console and interruption; names and files are
// in win32_paths.cpp and win32_files.cpp.
#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <new>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace platform {

namespace {

// A zone name of the system's zone record as UTF-8 text.
std::string narrow_zone_name(const WCHAR* name) {
    char text[4 * sizeof(TIME_ZONE_INFORMATION::StandardName)] = {};
    int length = WideCharToMultiByte(CP_UTF8, 0, name, -1, text, sizeof text - 1, nullptr, nullptr);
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

// ---- interruption ------------------------------------------------------------------

namespace {

// Set by the console's control handler, which the system runs on a thread
// of its own; read by the run between chunks.
std::atomic<bool> interrupt_flag {false};

BOOL WINAPI on_console_control(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    interrupt_flag.store(true);
    return TRUE;
}

}  // namespace

void catch_interrupts() { SetConsoleCtrlHandler(on_console_control, TRUE); }

bool interrupt_requested() { return interrupt_flag.load(); }

void end_as_interrupted() {
    std::fflush(nullptr);
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

// ---- memory ------------------------------------------------------------------------

// Large pages need a privilege that users do not hold: small pages, reserved
// and committed at once, which take memory only as they are touched.
LargeBuffer::LargeBuffer(std::size_t bytes) {
    mapping_ = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!mapping_) throw std::bad_alloc();
    data_ = static_cast<std::uint8_t*>(mapping_);
}

LargeBuffer::~LargeBuffer() { VirtualFree(mapping_, 0, MEM_RELEASE); }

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
