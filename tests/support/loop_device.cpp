#include "tests/support/loop_device.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace {

// The first line `command` writes, without its line end; "" when none.
std::string first_line_of(const std::string& command) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    char line[256] = {};
    std::string text = std::fgets(line, sizeof line, pipe) ? line : "";
    pclose(pipe);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

LoopDevice::LoopDevice(const std::string& backing) : backing_(backing) {
    if (geteuid() != 0) {
        why_not_ = "a loop device needs root";
        return;
    }
    path_ = first_line_of("losetup -f --show '" + backing + "' 2>/dev/null");
    if (path_.rfind("/dev/", 0) != 0) {
        path_.clear();
        why_not_ = "losetup could not attach a loop device";
    }
}

LoopDevice::~LoopDevice() {
    if (!path_.empty() && std::system(("losetup -d " + path_ + " 2>/dev/null").c_str()) != 0) {
        std::fprintf(stderr, "could not detach %s\n", path_.c_str());
    }
}

void LoopDevice::shrink(std::uint64_t bytes) const {
    std::filesystem::resize_file(backing_, bytes);
    if (std::system(("losetup -c " + path_).c_str()) != 0) std::fprintf(stderr, "losetup -c %s failed\n", path_.c_str());
}
