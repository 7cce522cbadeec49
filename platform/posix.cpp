// POSIX clocks, time zone, terminal and signals; names and files are in
// posix_files.cpp.
#include "platform/platform.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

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

bool interactive_console() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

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

// ---- interruption --------------------------------------------------------------------

namespace {

// The signal that asked the run to stop, set by the handler on whichever
// thread takes it; read by the run between chunks.
volatile std::sig_atomic_t caught_signal = 0;

extern "C" void on_interrupt(int signal_number) { caught_signal = signal_number; }

}  // namespace

void catch_interrupts() {
    for (int signal_number : {SIGINT, SIGTERM}) {
        struct sigaction before {};
        sigaction(signal_number, nullptr, &before);
        // A signal the shell made the program ignore (a background job)
        // stays ignored.
        if (before.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = on_interrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signal_number, &action, nullptr);
    }
}

bool interrupt_requested() { return caught_signal != 0; }

void end_as_interrupted() {
    std::fflush(nullptr);
    int signal_number = caught_signal != 0 ? caught_signal : SIGINT;
    std::signal(signal_number, SIG_DFL);
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &pending, nullptr);
    std::raise(signal_number);
    _exit(128 + signal_number);
}

// ---- memory ------------------------------------------------------------------------

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapBuffers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHeapBuffers = true;
#else
constexpr bool kHeapBuffers = false;
#endif
#else
constexpr bool kHeapBuffers = false;
#endif

constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t whole_large_pages(std::size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

}  // namespace

LargeBuffer::LargeBuffer(std::size_t bytes) {
    if (kHeapBuffers) {
        data_ = new std::uint8_t[bytes];
        return;
    }
    // One large page more than the buffer, so that it can start on a
    // large page's bound; the pages never touched cost nothing.
    mapped_ = whole_large_pages(bytes) + kLargePage;
    void* mapping = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    mapping_ = mapping;
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    data_ = static_cast<std::uint8_t*>(mapping) + (whole_large_pages(start) - start);
#if defined(MADV_HUGEPAGE)
    // A hint: where the system refuses it, the buffer has small pages.
    madvise(data_, whole_large_pages(bytes), MADV_HUGEPAGE);
#endif
}

LargeBuffer::~LargeBuffer() {
    if (mapping_) {
        munmap(mapping_, mapped_);
    } else {
        delete[] data_;
    }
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
