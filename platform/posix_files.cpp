// POSIX names and files: '/' is the only separator, there are no drives,
// wildcard matching is case-sensitive, block devices are read like files
// with their length from the device, and a path longer than the system
// takes in one call is reached a piece at a time.
#include <algorithm>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif

namespace platform {

namespace {

// The system's reason for `error` in its own few words, begun in lower case
// as the rest of a line: "no such file or directory".
std::string reason_of(int error) {
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// A path of any length as the system calls take it: a directory opened on
// the way (or the current directory) and the rest of the path from there,
// each piece shorter than PATH_MAX. Paths within the limit go as they are.
class AnchoredPath {
public:
    explicit AnchoredPath(const std::string& path) : rest_(path) {
        while (rest_.size() >= PATH_MAX) {
            std::size_t cut = rest_.rfind('/', PATH_MAX - 2);
            if (cut == std::string::npos) {
                failed_ = true;
                errno = ENAMETOOLONG;
                return;
            }
            std::string head = cut == 0 ? std::string("/") : rest_.substr(0, cut);
            int next = openat(directory_, head.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (directory_ != AT_FDCWD) ::close(directory_);
            directory_ = AT_FDCWD;
            if (next < 0) {
                failed_ = true;
                return;
            }
            directory_ = next;
            rest_.erase(0, cut + 1);
        }
    }
    ~AnchoredPath() {
        if (directory_ != AT_FDCWD) ::close(directory_);
    }
    AnchoredPath(const AnchoredPath&) = delete;
    AnchoredPath& operator=(const AnchoredPath&) = delete;

    // -1 with errno set when a directory on the way could not be opened.
    int open(int flags, mode_t mode = 0) const {
        return failed_ ? -1 : openat(directory_, rest_.c_str(), flags | O_CLOEXEC, mode);
    }
    bool stat(struct stat& info) const { return !failed_ && fstatat(directory_, rest_.c_str(), &info, 0) == 0; }

private:
    int directory_ = AT_FDCWD;
    std::string rest_;
    bool failed_ = false;
};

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

// The length of the block device open on `fd`; nullopt when the system
// does not tell it.
std::optional<std::uint64_t> block_device_length(int fd) {
#if defined(__linux__)
    std::uint64_t length = 0;
    if (ioctl(fd, BLKGETSIZE64, &length) == 0) return length;
#endif
    off_t end = lseek(fd, 0, SEEK_END);
    if (end <= 0) return std::nullopt;
    lseek(fd, 0, SEEK_SET);
    return static_cast<std::uint64_t>(end);
}

std::uint32_t block_device_sector_size(int fd) {
#if defined(__linux__)
    int sector = 0;
    if (ioctl(fd, BLKSSZGET, &sector) == 0 && sector > 0) return static_cast<std::uint32_t>(sector);
#endif
    (void)fd;
    return 512;
}

// The size a listing shows: a regular file's, a block device's length
// (0 when the device cannot be opened to ask), nothing for the rest.
std::uint64_t listed_size(const AnchoredPath& path, const struct stat& info) {
    if (S_ISREG(info.st_mode)) return static_cast<std::uint64_t>(info.st_size);
    if (!S_ISBLK(info.st_mode)) return 0;
    int fd = path.open(O_RDONLY | O_NONBLOCK);
    if (fd < 0) return 0;
    std::uint64_t length = block_device_length(fd).value_or(0);
    ::close(fd);
    return length;
}

std::optional<DirEntry> entry_of(const std::string& path, const std::string& name) {
    AnchoredPath at(path);
    struct stat info {};
    if (!at.stat(info)) return std::nullopt;
    DirEntry entry;
    entry.name = name;
    entry.is_directory = S_ISDIR(info.st_mode);
    entry.size = listed_size(at, info);
    return entry;
}

FileIdentity identity_of(const struct stat& info) {
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

// ---- command line ------------------------------------------------------------

std::vector<std::string> command_line_words(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

bool shell_expands_wildcards() { return true; }

bool is_help_word(const std::string&) { return false; }

// ---- paths -------------------------------------------------------------------

std::optional<std::string> full_path(const std::string& typed) {
    // An empty name is the current directory, exactly as "." is.
    const std::string name = typed.empty() ? std::string(".") : typed;
    std::string absolute = name;
    if (name[0] != '/') {
        std::optional<std::string> directory = current_directory();
        if (!directory) return std::nullopt;
        absolute = *directory + "/" + name;
    }
    return normalise_absolute(absolute);
}

bool is_device_path(const std::string&) { return false; }

PathParts split_path(const std::string& path) {
    PathParts parts;
    std::size_t slash = path.rfind('/');
    std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    parts.directory = path.substr(0, name_start);
    split_name(path.substr(name_start), parts);
    return parts;
}

// ---- directory listing -------------------------------------------------------

bool list_matches(const std::string& pattern,
                  const std::function<bool(const DirEntry&)>& visit) {
    std::size_t slash = pattern.rfind('/');
    std::string directory = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
    std::string component = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    int fd = AnchoredPath(directory).open(O_RDONLY | O_DIRECTORY);
    DIR* listing = fd < 0 ? nullptr : fdopendir(fd);
    if (!listing) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    bool matched = false;
    while (const dirent* item = readdir(listing)) {
        if (!wildcard_match(component.c_str(), item->d_name)) continue;
        std::optional<DirEntry> entry = entry_of(directory + item->d_name, item->d_name);
        if (!entry) {  // vanished since the directory was read: still listed, size unknown
            entry = DirEntry{item->d_name, 0, false};
        }
        matched = true;
        if (!visit(*entry)) break;
    }
    closedir(listing);
    return matched;
}

std::optional<DirEntry> find_entry(const std::string& path) {
    return entry_of(path, path.substr(path.rfind('/') + 1));
}

// ---- file identity -------------------------------------------------------------

std::optional<FileIdentity> file_identity(const std::string& path) {
    struct stat info {};
    if (!AnchoredPath(path).stat(info)) return std::nullopt;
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
    if (!AnchoredPath(path).stat(info)) return FileKind::kAbsent;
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

InputFile InputFile::open(const std::string& name) {
    InputFile file;
    // Opened without blocking, so that a named pipe without a writer cannot
    // hold the run forever. A pipe or a character device is refused: it has
    // no contents of its own to hash, and /dev/zero never ends. Block
    // devices stay: that is how a whole disk is hashed. Everything else is
    // then read blocking, as usual.
    int fd = AnchoredPath(name).open(O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        file.failure_ = reason_of(errno);
        return file;
    }
    struct stat info {};
    int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        file.failure_ = reason_of(errno);
        ::close(fd);
        return file;
    }
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
        file.failure_ = S_ISFIFO(info.st_mode) ? "it is a named pipe" : "it is a character device";
        ::close(fd);
        return file;
    }
    file.handle_ = fd;
    file.is_directory_ = S_ISDIR(info.st_mode);
    file.is_regular_ = S_ISREG(info.st_mode);
    if (S_ISBLK(info.st_mode)) {
        file.device_.emplace();
        file.device_->length = block_device_length(fd);
        file.device_->sector = block_device_sector_size(fd);
    }
    return file;
}

std::int64_t InputFile::read_once(void* buffer, std::uint32_t capacity) {
    for (;;) {
        ssize_t count = ::read(static_cast<int>(handle_), buffer, capacity);
        if (count >= 0) return count;
        if (errno != EINTR) {
            failure_ = reason_of(errno);
            return -1;
        }
    }
}

std::optional<std::uint64_t> InputFile::size() const {
    if (device_) return device_->length;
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

std::FILE* open_text_file(const std::string& name, const char* mode, std::string* why) {
    bool reading = mode[0] == 'r';
    int flags = reading ? O_RDONLY : (mode[1] == '+' ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    int fd = AnchoredPath(name).open(flags, 0666);
    std::FILE* file = fd < 0 ? nullptr : fdopen(fd, mode);
    if (!file) {
        int error = errno;
        if (fd >= 0) ::close(fd);
        if (why) *why = error == EISDIR ? "it is a directory" : reason_of(error);
        errno = error;
        return nullptr;
    }
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        if (why) *why = "it is a directory";
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

bool write_file_whole(const std::string& path, std::string_view bytes, std::string* why) {
    std::string partial = path + ".partial-" + std::to_string(::getpid());
    int fd = AnchoredPath(partial).open(O_WRONLY | O_CREAT | O_EXCL, 0666);
    bool written = fd >= 0;
    for (std::size_t at = 0; written && at < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) at += static_cast<std::size_t>(n);
    }
    int error = errno;
    if (fd >= 0 && ::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && std::rename(partial.c_str(), path.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        if (fd >= 0) ::unlink(partial.c_str());
        if (why) *why = reason_of(error == 0 ? EIO : error);
    }
    return written;
}

bool file_exists(const std::string& name) {
    struct stat info {};
    return AnchoredPath(name).stat(info);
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

bool write_text(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

std::string input_output_error_text() { return reason_of(EIO); }

}  // namespace platform
