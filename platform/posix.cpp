// POSIX side of the platform layer: '/' is the only separator, there are no
// drives, and wildcard matching is case-sensitive.
#include "platform/platform.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sched.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// nullopt when the working directory has no name within the limit (it is
// deeper than that, or it was deleted): a relative name must then be
// refused, never resolved against some other directory.
std::optional<std::string> current_directory() {
    std::vector<char> buffer(PATH_MAX + 1);
    if (!getcwd(buffer.data(), buffer.size()) || buffer[0] != '/') return std::nullopt;
    return std::string(buffer.data());
}

// Resolves "." and ".." of an absolute path without looking at the disk.
std::string normalise_absolute(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    if (parts.empty()) return std::string(1, '/');
    std::string result;
    for (const std::string& part : parts) {
        result += '/';
        result += part;
    }
    if (path.back() == '/') result += '/';  // a trailing separator stays
    return result;
}

// `*` matches any run of characters, `?` any one character; nothing else is special.
bool wildcard_match(const char* pattern, const char* name) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

DirEntry entry_from(const struct stat& info, const std::string& name) {
    DirEntry entry;
    entry.name = name;
    entry.is_directory = S_ISDIR(info.st_mode);
    entry.size = entry.is_directory ? 0 : static_cast<std::uint64_t>(info.st_size);
    return entry;
}

std::optional<DirEntry> entry_of(const std::string& path, const std::string& name) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return entry_from(info, name);
}

}  // namespace

std::size_t max_path_chars() { return PATH_MAX - 1; }

std::optional<std::string> full_path(const std::string& typed) {
    // An empty name is the current directory, exactly as "." is.
    const std::string name = typed.empty() ? std::string(".") : typed;
    std::string absolute = name;
    if (name[0] != '/') {
        std::optional<std::string> directory = current_directory();
        if (!directory) return std::nullopt;
        absolute = *directory + "/" + name;
    }
    std::string result = normalise_absolute(absolute);
    if (result.size() > max_path_chars()) return std::nullopt;
    return result;
}

PathParts split_path(const std::string& path) {
    PathParts parts;
    std::size_t slash = path.rfind('/');
    std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    parts.directory = path.substr(0, name_start);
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

bool list_matches(const std::string& pattern,
                  const std::function<bool(const DirEntry&)>& visit) {
    std::size_t slash = pattern.rfind('/');
    std::string directory = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
    std::string component = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    DIR* listing = opendir(directory.c_str());
    if (!listing) return false;
    bool matched = false;
    while (const dirent* item = readdir(listing)) {
        if (!wildcard_match(component.c_str(), item->d_name)) continue;
        // Looked up in the open directory: a name whose full path is past
        // the limit still gives its size.
        struct stat info {};
        DirEntry entry = fstatat(dirfd(listing), item->d_name, &info, 0) == 0
                             ? entry_from(info, item->d_name)
                             : DirEntry{item->d_name, 0, false};  // vanished since the directory was read
        matched = true;
        if (!visit(entry)) break;
    }
    closedir(listing);
    return matched;
}

std::optional<DirEntry> find_entry(const std::string& path) {
    return entry_of(path, path.substr(path.rfind('/') + 1));
}

// ---- file identity -------------------------------------------------------------

namespace {

FileIdentity identity_of(const struct stat& info) {
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

std::optional<FileIdentity> file_identity(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return identity_of(info);
}

std::optional<FileIdentity> stream_identity(std::FILE* stream) {
    struct stat info {};
    if (fstat(fileno(stream), &info) != 0) return std::nullopt;
    return identity_of(info);
}

// ---- what a name stands for -------------------------------------------------------

FileKind file_kind(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return FileKind::kAbsent;
    if (S_ISREG(info.st_mode)) return FileKind::kRegular;
    if (S_ISDIR(info.st_mode)) return FileKind::kDirectory;
    if (S_ISFIFO(info.st_mode)) return FileKind::kPipe;
    if (S_ISSOCK(info.st_mode)) return FileKind::kSocket;
    // The null device by its device number, under whatever name.
    struct stat null_device {};
    if (S_ISCHR(info.st_mode) && stat("/dev/null", &null_device) == 0 && info.st_rdev == null_device.st_rdev) {
        return FileKind::kNullDevice;
    }
    return FileKind::kDevice;
}

bool same_path(const std::string& a, const std::string& b) { return a == b; }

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
    InputFile file;
    // Opened without blocking, so that a named pipe without a writer cannot
    // hold the run forever. A pipe or a character device is refused: it has
    // no contents of its own to hash, and /dev/zero never ends. Block
    // devices stay: that is how a whole disk is hashed. Everything else is
    // then read blocking, as usual.
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return file;
    struct stat info {};
    int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return file;
    }
    file.handle_ = fd;
    file.is_directory_ = S_ISDIR(info.st_mode);
    file.is_regular_ = S_ISREG(info.st_mode);
    return file;
}

std::int64_t InputFile::read(void* buffer, std::uint32_t capacity) {
    if (is_directory_) return 0;
    for (;;) {
        ssize_t count = ::read(static_cast<int>(handle_), buffer, capacity);
        if (count >= 0) return count;
        if (errno != EINTR) return -1;
    }
}

std::optional<std::uint64_t> InputFile::regular_file_size() const {
    struct stat info {};
    if (!is_regular_ || fstat(static_cast<int>(handle_), &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

void InputFile::close() {
    if (handle_ == kClosed) return;
    ::close(static_cast<int>(handle_));
    handle_ = kClosed;
}

// ---- text files ----------------------------------------------------------------

std::FILE* open_text_file(const std::string& name, const char* mode) {
    std::FILE* file = std::fopen(name.c_str(), mode);
    if (!file) return nullptr;
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

bool file_exists(const std::string& name) {
    struct stat info {};
    return stat(name.c_str(), &info) == 0;
}

std::optional<std::uint64_t> regular_file_size(std::FILE* stream) {
    struct stat info {};
    if (!stream || fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

bool is_character_device(std::FILE* stream) {
    struct stat info {};
    return fstat(fileno(stream), &info) == 0 && S_ISCHR(info.st_mode);
}

bool write_at_once(std::FILE* stream, std::string_view text) {
    if (std::fflush(stream) != 0) return false;
    int fd = fileno(stream);
    // A regular file takes the whole count in one write; a pipe or a
    // terminal may take less, and the rest follows.
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// ---- standard streams --------------------------------------------------------------

void reopen_closed_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one, since those below it are open.
        int null_device = ::open("/dev/null", O_RDWR);
        if (null_device >= 0 && null_device != fd) {
            dup2(null_device, fd);
            ::close(null_device);
        }
    }
}

// ---- clocks and time zone --------------------------------------------------------

std::int64_t calendar_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::uint64_t steady_milliseconds() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void sleep_milliseconds(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string local_time_text(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts {};
    if (!localtime_r(&t, &parts)) return "";
    return format_ctime(parts);
}

std::string gmt_time_text(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts {};
    if (!gmtime_r(&t, &parts)) return "";
    return format_ctime(parts);
}

namespace {

// Whether the zone's rules put daylight saving in force at some time of the
// current year: every hour of the year is looked at, so a rule that starts
// and ends on any dates is seen. The C library's own flag also counts rules
// the zone dropped long ago (India's war time), which is not what "observes
// daylight saving" means to a user.
bool observes_daylight_this_year() {
    std::time_t now = std::time(nullptr);
    std::tm today {};
    if (!localtime_r(&now, &today)) return false;
    std::tm new_year {};
    new_year.tm_year = today.tm_year;
    new_year.tm_mday = 1;
    new_year.tm_isdst = -1;
    std::time_t start = std::mktime(&new_year);
    if (start == static_cast<std::time_t>(-1)) return false;
    constexpr std::time_t kHour = 3600;
    constexpr std::time_t kYear = 366 * 24 * kHour;
    for (std::time_t when = start; when < start + kYear; when += kHour) {
        std::tm local {};
        if (localtime_r(&when, &local) && local.tm_isdst > 0) return true;
    }
    return false;
}

}  // namespace

ZoneInfo read_time_zone() {
    tzset();
    ZoneInfo zone;
    zone.standard_name = tzname[0] ? tzname[0] : "";
    zone.daylight_name = tzname[1] ? tzname[1] : "";
    zone.offset_seconds = timezone;
    zone.observes_daylight = daylight != 0 && !zone.daylight_name.empty() &&
                             observes_daylight_this_year();
    return zone;
}

// ---- console -----------------------------------------------------------------------

void clear_console() {
    std::fflush(stdout);
    // Home and erase the visible screen only: what scrolled off stays in the
    // terminal's history. A redirected output gets nothing.
    if (isatty(STDOUT_FILENO)) {
        std::fputs("\033[H\033[2J", stdout);
        std::fflush(stdout);
    }
}

// The terminal is driven with what every terminal since the VT100 takes:
// ESC 7 and ESC 8 save and restore the cursor, ESC D moves it down a row in
// its column (scrolling at the foot of the screen, as a line end does),
// CSI n A/B move it up and down, CSI K blanks the row from the cursor on
// and CSI 2K the whole row.
namespace {

constexpr const char* kSaveCursor = "\033" "7";
constexpr const char* kRestoreCursor = "\033" "8";
constexpr const char* kDownOrScroll = "\033" "D";
constexpr const char* kBlankToRowEnd = "\033[K";

std::string csi(std::size_t count, char command) { return "\033[" + std::to_string(count) + command; }

void write_controls(std::FILE* stream, const std::string& text) {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

std::optional<Terminal> Terminal::of(std::FILE* stream) {
    int fd = fileno(stream);
    const char* term = std::getenv("TERM");
    if (fd < 0 || !isatty(fd) || !term || !*term || std::strcmp(term, "dumb") == 0) return std::nullopt;
    Terminal terminal(stream);
    if (terminal.columns() == 0) return std::nullopt;
    return terminal;
}

std::size_t Terminal::columns() const {
    winsize size {};
    if (ioctl(fileno(stream_), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

void Terminal::show_at_cursor(const std::string& text) const {
    write_controls(stream_, kSaveCursor + text + kBlankToRowEnd + kRestoreCursor);
}

void Terminal::clear_at_cursor() const { write_controls(stream_, kBlankToRowEnd); }

void Terminal::show_below(const std::vector<std::string>& rows) const {
    if (rows.empty()) return;
    // The rows are made first and the cursor saved after, since a scroll
    // would move its row out from under a saved position.
    std::string text;
    for (std::size_t row = 0; row < rows.size(); ++row) text += kDownOrScroll;
    text += csi(rows.size(), 'A') + kSaveCursor;
    for (const std::string& row : rows) text += "\r\n" + row + kBlankToRowEnd;
    write_controls(stream_, text + kRestoreCursor);
}

void Terminal::clear_below(std::size_t count) const {
    if (count == 0) return;
    std::string text;
    for (std::size_t row = 0; row < count; ++row) text += "\033[B\033[2K";
    write_controls(stream_, text + csi(count, 'A'));
}

// ---- processors --------------------------------------------------------------------

unsigned usable_processor_count() {
#if defined(__linux__)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        int count = CPU_COUNT(&allowed);
        if (count > 0) return static_cast<unsigned>(count);
    }
#endif
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1u;
}

}  // namespace platform
