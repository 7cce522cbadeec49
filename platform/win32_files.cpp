// Win32 files: the inputs, with the ANSI-then-OEM retry for a name that
// comes in a code page and disk devices opened as they are; the report, the
// batch and the hash log as C streams; text for the console through its
// wide-character output; and the system's reasons for a failure.
#include <algorithm>
#include <cerrno>

#include "platform/platform.h"
#include "platform/win32_internal.h"

#include <fcntl.h>
#include <io.h>

namespace platform {

namespace win32 {

namespace {

// FormatMessage's text for `error` as the rest of a line: begun in lower
// case, without its closing full stop and line end.
std::string system_message(DWORD error) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 ? narrow(std::wstring_view(text, length)) : std::string();
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '.' || message.back() == ' ' || message.back() == '\r' ||
                                message.back() == '\n')) {
        message.pop_back();
    }
    if (message.empty()) return "system error " + std::to_string(error);
    if (message[0] >= 'A' && message[0] <= 'Z') message[0] = static_cast<char>(message[0] - 'A' + 'a');
    return message;
}

}  // namespace

std::string reason_text(DWORD error, bool device) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return "file not found";
    case ERROR_PATH_NOT_FOUND: return "path not found";
    case ERROR_ACCESS_DENIED:
        return device ? "access denied: run the command prompt as administrator" : "access denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "in use by another process";
    case ERROR_FILENAME_EXCED_RANGE: return "name too long";
    case ERROR_INVALID_NAME: return "not a valid name";
    case ERROR_NOT_READY: return "device not ready";
    case ERROR_IO_DEVICE: return "input/output error";
    default: return system_message(error);
    }
}

}  // namespace win32

using win32::widen;

namespace {

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

std::intptr_t as_value(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

HANDLE stream_handle(std::FILE* stream) {
    int fd = _fileno(stream);
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != FALSE;
}

bool is_directory_attribute(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool handle_is_directory(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info {};
    return GetFileInformationByHandle(handle, &info) != FALSE &&
           is_directory_attribute(info.dwFileAttributes);
}

bool is_ascii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Read access, readers only beside us: a file another process is writing
// is refused. Backup semantics let a directory open too. The attribute
// bits only matter when a file is created, which OPEN_EXISTING never does.
HANDLE create_for_reading(const std::wstring& name) {
    return CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN |
                           FILE_ATTRIBUTE_READONLY,
                       nullptr);
}

// A name is UTF-8, the program's own encoding, unless it is not valid as
// such: then it came in a code page, from a console or a DOS-era tool, and
// is read as ANSI text and then as OEM text. The file-API mode follows the
// attempts as the narrow calls read it (ANSI, then OEM for the last), and
// is left as it was found, except that ANSI stays set when an attempt
// before the OEM one succeeds. `error` gets the first attempt's failure.
HANDLE open_in_either_code_page(const std::string& name, DWORD& error) {
    bool was_ansi = AreFileApisANSI() != FALSE;
    if (!was_ansi) SetFileApisToANSI();
    error = ERROR_INVALID_NAME;  // no reading of the name is valid text
    bool tried = false;
    auto attempt = [&](UINT code_page) {
        std::optional<std::string> utf8 = win32::utf8_from_code_page(name, code_page);
        if (!utf8) return INVALID_HANDLE_VALUE;
        HANDLE handle = create_for_reading(win32::system_path(*utf8));
        if (handle == INVALID_HANDLE_VALUE && !tried) error = GetLastError();
        tried = true;
        return handle;
    };
    // An ASCII name reads the same in every code page.
    bool plain = is_ascii(name);
    HANDLE handle = attempt(CP_UTF8);
    if (handle == INVALID_HANDLE_VALUE && !plain) handle = attempt(CP_ACP);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    SetFileApisToOEM();
    if (!plain) handle = attempt(CP_OEMCP);
    if (was_ansi) SetFileApisToANSI();
    return handle;
}

// A disk device, opened by its name as it is. Whoever writes to it is let
// be: the system itself keeps a mounted volume open for writing.
HANDLE open_device(const std::string& path, DWORD& error) {
    HANDLE handle = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) error = GetLastError();
    return handle;
}

// The name to open a report, a batch or a hash log by: a DOS device name
// (-o NUL) is the device, as everywhere in Windows; every other name goes in
// the \\?\ form, for its length and its trailing dots.
std::wstring text_file_path(const std::string& name) {
    if (!win32::is_verbatim_form(name) && win32::is_dos_device_name(win32::last_component(name))) {
        return widen(name);
    }
    return win32::system_path(name);
}

// UTF-8 text into a console: the wide call writes any character, whatever
// the console's code page. Pieces end between characters, never inside a
// surrogate pair.
bool write_console(HANDLE console, std::string_view text) {
    std::wstring wide = widen(text);
    std::size_t at = 0;
    while (at < wide.size()) {
        std::size_t count = std::min<std::size_t>(wide.size() - at, 8192);
        if (at + count < wide.size() && IS_HIGH_SURROGATE(wide[at + count - 1])) --count;
        DWORD written = 0;
        if (!WriteConsoleW(console, wide.data() + at, static_cast<DWORD>(count), &written, nullptr) ||
            written == 0) {
            return false;
        }
        at += written;
    }
    return true;
}

}  // namespace

// ---- input files -------------------------------------------------------------

InputFile InputFile::open(const std::string& name) {
    static_assert(kClosed == -1, "the closed value must be INVALID_HANDLE_VALUE");
    InputFile file;
    bool device = is_device_path(name);
    DWORD error = ERROR_SUCCESS;
    HANDLE handle = device ? open_device(name, error) : open_in_either_code_page(name, error);
    if (handle == INVALID_HANDLE_VALUE) {
        file.failure_ = win32::reason_text(error, device);
        return file;
    }
    // A character device (NUL, a serial port) or a pipe has no contents of
    // its own to hash, and may never end.
    DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        CloseHandle(handle);
        file.failure_ = type == FILE_TYPE_CHAR ? "it is a character device" : "it is a named pipe";
        return file;
    }
    LARGE_INTEGER size {};
    file.handle_ = as_value(handle);
    file.is_directory_ = handle_is_directory(handle);
    if (device) {
        file.device_.emplace();
        file.device_->length = win32::device_length(handle);
        file.device_->sector = win32::device_sector_size(handle);
    }
    file.is_regular_ = !device && !file.is_directory_ && type == FILE_TYPE_DISK && GetFileSizeEx(handle, &size);
    return file;
}

std::int64_t InputFile::read_once(void* buffer, std::uint32_t capacity) {
    DWORD count = 0;
    if (!ReadFile(as_handle(handle_), buffer, capacity, &count, nullptr)) {
        failure_ = win32::reason_text(GetLastError(), device_.has_value());
        return -1;
    }
    return count;
}

std::optional<std::uint64_t> InputFile::size() const {
    if (device_) return device_->length;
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

// ---- what a name stands for -------------------------------------------------------

namespace {

// NUL, nul.txt and "Nul " all name the null device, in any folder.
bool names_null_device(const std::string& name) {
    std::string stem = name.substr(0, name.find_first_of(".:"));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    return stem.size() == 3 && (stem[0] | 0x20) == 'n' && (stem[1] | 0x20) == 'u' && (stem[2] | 0x20) == 'l';
}

}  // namespace

FileKind file_kind(const std::string& path) {
    // The name goes as the report and the batch are opened with it, so
    // that a device name means the device here as it will there.
    std::wstring name = text_file_path(path);
    if (is_directory_attribute(GetFileAttributesW(name.c_str()))) return FileKind::kDirectory;
    HANDLE handle = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FileKind::kAbsent;
    DWORD type = GetFileType(handle);
    CloseHandle(handle);
    if (type == FILE_TYPE_DISK) return FileKind::kRegular;
    if (type == FILE_TYPE_PIPE) return FileKind::kPipe;
    if (type == FILE_TYPE_CHAR && names_null_device(win32::last_component(path))) return FileKind::kNullDevice;
    return FileKind::kDevice;
}

bool same_path(const std::string& a, const std::string& b) {
    // The file system folds letter case over the whole of Unicode, as
    // CompareStringOrdinal does.
    std::wstring wide_a = widen(a);
    std::wstring wide_b = widen(b);
    return CompareStringOrdinal(wide_a.data(), static_cast<int>(wide_a.size()), wide_b.data(),
                                static_cast<int>(wide_b.size()), TRUE) == CSTR_EQUAL;
}

std::FILE* open_text_file(const std::string& name, const char* mode, std::string* why) {
    std::wstring path = text_file_path(name);
    if (is_directory_attribute(GetFileAttributesW(path.c_str()))) {
        if (why) *why = "it is a directory";
        errno = EISDIR;
        return nullptr;
    }
    // A report or a batch is opened for appending data only: the system then
    // puts every write at the end of the file in one step, whoever else
    // appends to it (the C library's "a+" seeks to the end and then writes,
    // and a second writer can come between the two).
    bool reading = std::string(mode) == "rb";
    HANDLE handle = reading ? CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                            : CreateFileW(path.c_str(), FILE_READ_DATA | FILE_APPEND_DATA | SYNCHRONIZE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (why) *why = win32::reason_text(GetLastError());
        errno = EACCES;
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), reading ? _O_RDONLY | _O_BINARY : _O_APPEND | _O_TEXT);
    if (fd < 0) {
        CloseHandle(handle);
        if (why) *why = "too many open files";
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, reading ? "rb" : "a");
    if (!file) {
        _close(fd);
        if (why) *why = "too many open files";
    }
    return file;
}

bool write_file_whole(const std::string& path, std::string_view bytes, std::string* why) {
    std::string partial = path + ".partial-" + std::to_string(GetCurrentProcessId());
    std::wstring partial_name = text_file_path(partial);
    HANDLE handle = CreateFileW(partial_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    bool written = handle != INVALID_HANDLE_VALUE;
    DWORD error = written ? ERROR_SUCCESS : GetLastError();
    for (std::size_t at = 0; written && at < bytes.size();) {
        DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1u << 24));
        DWORD done = 0;
        written = WriteFile(handle, bytes.data() + at, piece, &done, nullptr) && done > 0;
        if (!written) error = GetLastError();
        at += done;
    }
    if (handle != INVALID_HANDLE_VALUE && !CloseHandle(handle) && written) {
        written = false;
        error = GetLastError();
    }
    if (written &&
        !MoveFileExW(partial_name.c_str(), text_file_path(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        written = false;
        error = GetLastError();
    }
    if (!written) {
        if (handle != INVALID_HANDLE_VALUE) DeleteFileW(partial_name.c_str());
        if (why) *why = win32::reason_text(error == ERROR_SUCCESS ? ERROR_WRITE_FAULT : error);
    }
    return written;
}

bool file_exists(const std::string& name) {
    return GetFileAttributesW(text_file_path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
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
    if (is_console(handle)) return write_console(handle, text);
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

bool write_text(std::FILE* stream, std::string_view text) {
    if (std::fflush(stream) != 0) return false;
    HANDLE handle = stream_handle(stream);
    if (is_console(handle)) return write_console(handle, text);
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

std::string input_output_error_text() { return win32::reason_text(ERROR_IO_DEVICE); }

// ---- standard streams --------------------------------------------------------------

bool interactive_console() { return is_console(stream_handle(stdin)) && is_console(stream_handle(stdout)); }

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

}  // namespace platform
