// The operating system as the rest of segmatch sees it. Only the files of
// platform/ include system headers; everything here is plain C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---- command line ------------------------------------------------------------

// The words of the command line as UTF-8, the program's one encoding of
// names: argv as it is on POSIX; on Windows the command line read again in
// wide characters (argv holds it in the ANSI code page, which cannot spell
// most names).
std::vector<std::string> command_line_words(int argc, char** argv);

// Whether the shell the program is run from expands wildcards itself (a
// POSIX shell does, cmd.exe does not), so that an unquoted pattern reaches
// the program as many names.
bool shell_expands_wildcards();

// A word that asks for the usage screen by the platform's own convention
// ("/?" on Windows); none on POSIX, where "/?" is a path.
bool is_help_word(const std::string& word);

// ---- paths -----------------------------------------------------------------

// `name` resolved against the current directory without touching the file
// system beyond asking for the current directory: "." and ".." are resolved,
// the file need not exist, wildcards stay in place, "" gives the current
// directory. There is no limit of length. A last component that ends in
// dots or blanks keeps them (Windows would drop them), and a device path
// (is_device_path) stays as it is. nullopt when the current directory
// cannot be named (deleted, or deeper than the system can say).
std::optional<std::string> full_path(const std::string& name);

// Whether `path` names a disk device by its own spelling: on Windows
// \\.\PhysicalDriveN, \\.\X:, \\?\GLOBALROOT\... and the like, which are
// opened directly since no directory lists them. None on POSIX, where a
// block device is a name in a directory (/dev/sdb) and is listed there.
bool is_device_path(const std::string& path);

struct PathParts {
    std::string drive;      // "C:" on Windows when present; always empty on POSIX
    std::string directory;  // up to and including the last separator
    std::string base;       // the name without its extension
    std::string extension;  // from the last '.' of the name on, dot included
};
PathParts split_path(const std::string& path);
// Fills in `parts`' base and extension from the name `name` (no separator).
void split_name(const std::string& name, PathParts& parts);

// ---- directory listing -----------------------------------------------------

struct DirEntry {
    std::string name;       // the entry's own name, no directory part
    std::uint64_t size = 0;
    bool is_directory = false;
};

// Calls `visit` for every entry of the pattern's directory whose name matches
// the pattern's last component (wildcards `*` and `?`), in the order the
// directory returns them. `visit` returns false to stop early. A device
// path is its own one entry, with the device's length as its size.
// Returns false when the listing could not be started or nothing matched.
bool list_matches(const std::string& pattern,
                  const std::function<bool(const DirEntry&)>& visit);

// The directory entry of one path, taken as a plain name (no wildcards).
std::optional<DirEntry> find_entry(const std::string& path);

// ---- file identity ---------------------------------------------------------

// What makes two names one file: device and inode on POSIX, the volume's
// serial number and the file index on Windows.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};
// nullopt when the file does not exist or the system has no identity for
// it (a pipe or a console on Windows).
std::optional<FileIdentity> file_identity(const std::string& path);
std::optional<FileIdentity> stream_identity(std::FILE* stream);

// ---- what a name stands for -------------------------------------------------

// What a file the run is to write stands for now. Writing to anything but a
// regular file or the null device may never end (a pipe without a reader),
// or go where no file keeps it.
enum class FileKind {
    kAbsent,      // nothing there, or nothing the system will show
    kRegular,
    kNullDevice,  // /dev/null on POSIX, NUL on Windows
    kDirectory,
    kPipe,        // a named pipe (FIFO)
    kSocket,
    kDevice,      // any other device
};
FileKind file_kind(const std::string& path);

// Whether two full paths name one file by their text alone, as the file
// system compares names: byte for byte on POSIX, without letter case on
// Windows. For files that do not exist yet, which have no identity.
bool same_path(const std::string& a, const std::string& b);

// ---- input files -----------------------------------------------------------

// A disk device as an InputFile reads it: its length (when the system
// tells it), the size of its sectors, how far it has been read, and the
// rest of a sector read whole for a smaller request.
struct DeviceReading {
    std::optional<std::uint64_t> length;
    std::uint32_t sector = 512;
    std::uint64_t position = 0;
    std::vector<unsigned char> spare;
    std::size_t spare_used = 0;
};

// An input opened for sequential reading. Directories open and read as empty.
// Named pipes and character devices are refused: they have no contents of
// their own, and may never end. A disk device is read in whole sectors to
// its length; one that gives less than that fails its last read.
class InputFile {
public:
    InputFile() = default;
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // An object that is not open on failure, with failure() saying why.
    static InputFile open(const std::string& name);
    bool is_open() const { return handle_ != kClosed; }
    // One system read of up to `capacity` bytes. Returns the count read
    // (0 at end of file), or -1 when the read failed (failure() says why).
    std::int64_t read(void* buffer, std::uint32_t capacity);

    // The size of a regular file now, or the length of a disk device;
    // nullopt for a directory, which reads as empty whatever its size.
    std::optional<std::uint64_t> size() const;

    // Why the open or the last read failed, in the system's few words
    // ("in use by another process"); "" when nothing failed.
    const std::string& failure() const { return failure_; }

    void close();

private:
    std::int64_t read_device(void* buffer, std::uint32_t capacity);
    std::int64_t read_once(void* buffer, std::uint32_t capacity);

    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
    bool is_directory_ = false;
    bool is_regular_ = false;
    std::string failure_;
    std::optional<DeviceReading> device_;
};

// ---- text files --------------------------------------------------------------

// fopen for the report ("a+"), the recovery batch ("a") and the hash log
// ("rb"), by a name of any length; a directory is refused so that it cannot
// pass for an empty file. On Windows "a+" opens for appending data only,
// which is what lets write_at_once() keep the texts of runs appending to one
// report apart. On failure `why`, when given, gets the system's reason.
std::FILE* open_text_file(const std::string& name, const char* mode, std::string* why = nullptr);
bool file_exists(const std::string& name);

// Writes `bytes` as they are to a new file beside `path`, then gives it
// that name in one step (replacing a file there), so that whoever opens
// `path` finds either what was there before or all of `bytes`. False, with
// the system's reason in `why` when given, when it could not; the new file
// is then gone again.
bool write_file_whole(const std::string& path, std::string_view bytes, std::string* why = nullptr);

// The size of the regular file that `stream` reads; nullopt for a pipe, a
// device or anything else that may not be read again from its start.
std::optional<std::uint64_t> regular_file_size(std::FILE* stream);
// Whether an open stream reads a character device (/dev/zero, a terminal,
// NUL), which may never end.
bool is_character_device(std::FILE* stream);

// Flushes `stream`, then hands `text` to the system in one write, each "\n"
// written as the platform's line end (CR LF on Windows). A file opened for
// appending gets the whole text at its end at once, so that runs appending
// to one report never cut into each other's lines. False when it failed.
bool write_at_once(std::FILE* stream, std::string_view text);

// Writes `text` (UTF-8) to `stream` after what the stream holds: to a
// Windows console through its wide-character output, so that every name
// shows as it is whatever the console's code page; everywhere else as the
// bytes they are. False when it failed.
bool write_text(std::FILE* stream, std::string_view text);

// The system's reason for a failed read, in its few words: what a read
// fault stands for where no system call gave one.
std::string input_output_error_text();

// ---- standard streams --------------------------------------------------------

// Whether standard input and standard output are both a console (POSIX:
// terminals), so that a user is there to press a key and see the screen.
bool interactive_console();

// Opens the null device on each standard descriptor (input, output, error)
// that is closed, so that no file the run opens later takes its place and
// receives what was meant for that stream.
void reopen_closed_standard_streams();

// ---- clocks and time zone ----------------------------------------------------

std::int64_t calendar_seconds();
std::uint64_t steady_milliseconds();
void sleep_milliseconds(unsigned ms);

// The 24-character ctime layout, "Thu Jul 14 13:05:07 2011"; "" when the
// time cannot be converted.
std::string local_time_text(std::int64_t seconds);
std::string gmt_time_text(std::int64_t seconds);

struct ZoneInfo {
    std::string standard_name;
    std::string daylight_name;
    long offset_seconds = 0;  // standard offset from GMT, positive west
    bool observes_daylight = false;
};
// Refreshes the zone settings (TZ honoured) and reads them.
ZoneInfo read_time_zone();

// ---- console -----------------------------------------------------------------

void clear_console();

// The terminal (a console on Windows) that a stream writes to, for live text
// that is taken away again before the program writes its own. The text is
// ASCII, one column a character, and is kept off the last column of a row.
// Whatever standard output holds is written out first; every call leaves
// the cursor where it found it.
class Terminal {
public:
    // nullopt unless `stream` writes to a terminal that takes cursor moves
    // (on POSIX not one whose TERM is dumb or unset).
    static std::optional<Terminal> of(std::FILE* stream);

    // Columns a row, as the terminal has them now; 0 when it cannot say.
    std::size_t columns() const;

    // `text` from the cursor on, the rest of the row blanked.
    void show_at_cursor(const std::string& text) const;
    // Blanks the cursor's row from the cursor on.
    void clear_at_cursor() const;
    // `rows` on the rows under the cursor's row, each blanked to its end.
    // Rows the screen lacks are made the way a line end makes them, by
    // scrolling.
    void show_below(const std::vector<std::string>& rows) const;
    // Blanks `count` rows under the cursor's row.
    void clear_below(std::size_t count) const;

private:
    explicit Terminal(std::FILE* stream) : stream_(stream) {}
    std::FILE* stream_;
};

// ---- interruption ------------------------------------------------------------

// From catch_interrupts() on, Ctrl+C (and SIGINT, SIGTERM on POSIX) only sets
// a flag that interrupt_requested() reads, for the run to stop between two
// chunks and leave its files whole. The flag is the process's one piece of
// shared state: a signal can reach nothing else.
void catch_interrupts();
bool interrupt_requested();
// Ends the process the way the platform ends an interrupted program, once
// the run has written and closed what it must: on POSIX the signal is
// raised again (a shell sees 130 for SIGINT), on Windows the exit code is
// STATUS_CONTROL_C_EXIT.
[[noreturn]] void end_as_interrupted();

// ---- memory --------------------------------------------------------------------

// A buffer of megabytes that lives as long as a job (the pipeline's ring of
// chunks, the window lanes), taken straight from the system and given back
// when the object goes. Fresh memory costs a fault on the first touch of
// each page, and on a virtual machine those faults cost about 3 ms a
// megabyte, more than hashing it takes; where the system grants large pages
// without privilege (transparent huge pages on Linux), the buffer asks for
// them: one fault for 2 MiB. Only the pages touched ever take memory. Under
// AddressSanitizer it comes from the heap, where overruns are caught.
// Throws std::bad_alloc when the system has no room.
class LargeBuffer {
public:
    explicit LargeBuffer(std::size_t bytes);
    ~LargeBuffer();
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    std::uint8_t* data() const { return data_; }

private:
    std::uint8_t* data_ = nullptr;
    void* mapping_ = nullptr;  // what the system gave, which data_ lies in
    std::size_t mapped_ = 0;
};

// ---- processors ----------------------------------------------------------------

// How many processors this process may run on (its affinity, not merely the
// machine's count); at least 1.
unsigned usable_processor_count();

// A broken-down time in the ctime layout, without its line end.
inline std::string format_ctime(const std::tm& t) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (t.tm_wday < 0 || t.tm_wday > 6 || t.tm_mon < 0 || t.tm_mon > 11) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", kDays[t.tm_wday],
                  kMonths[t.tm_mon], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  t.tm_year + 1900);
    return text;
}

}  // namespace platform
