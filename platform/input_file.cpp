// The parts of InputFile that are the same on every platform: moving it,
// and reading a disk device, from which Windows takes only whole sectors
// and which has failed when it gives less than its length, where a file
// would merely have ended.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/platform.h"

namespace platform {

InputFile::InputFile(InputFile&& other) noexcept
    : handle_(other.handle_),
      is_directory_(other.is_directory_),
      is_regular_(other.is_regular_),
      failure_(std::move(other.failure_)),
      device_(std::move(other.device_)) {
    other.handle_ = kClosed;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        is_directory_ = other.is_directory_;
        is_regular_ = other.is_regular_;
        failure_ = std::move(other.failure_);
        device_ = std::move(other.device_);
        other.handle_ = kClosed;
    }
    return *this;
}

InputFile::~InputFile() { close(); }

std::int64_t InputFile::read(void* buffer, std::uint32_t capacity) {
    if (is_directory_) return 0;
    return device_ ? read_device(buffer, capacity) : read_once(buffer, capacity);
}

std::int64_t InputFile::read_device(void* buffer, std::uint32_t capacity) {
    DeviceReading& device = *device_;
    // What is left of a sector read whole for a smaller request before.
    if (device.spare_used < device.spare.size()) {
        std::size_t count = std::min<std::size_t>(capacity, device.spare.size() - device.spare_used);
        std::memcpy(buffer, device.spare.data() + device.spare_used, count);
        device.spare_used += count;
        return static_cast<std::int64_t>(count);
    }
    std::uint64_t left = device.length ? *device.length - std::min(device.position, *device.length) : ~std::uint64_t{0};
    if (left == 0) return 0;
    std::uint64_t wanted = std::min<std::uint64_t>(capacity, left);
    std::uint64_t whole_sectors = wanted / device.sector * device.sector;
    std::int64_t count = 0;
    std::int64_t delivered = 0;
    if (whole_sectors > 0) {
        count = delivered = read_once(buffer, static_cast<std::uint32_t>(whole_sectors));
    } else {
        device.spare.resize(device.sector);
        count = read_once(device.spare.data(), device.sector);
        device.spare.resize(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
        device.spare_used = std::min<std::size_t>(device.spare.size(), wanted);
        std::memcpy(buffer, device.spare.data(), device.spare_used);
        delivered = static_cast<std::int64_t>(device.spare_used);
    }
    if (count < 0) return -1;
    if (count == 0 && device.length) {
        failure_ = "the device ended before its length";
        return -1;
    }
    device.position += static_cast<std::uint64_t>(count);
    return delivered;
}

}  // namespace platform
