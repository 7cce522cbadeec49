// A block device for tests: a file of the test's own attached as a Linux
// loop device, which only root may make. Tests that need one skip, and say
// why, where the machine gives none.
#pragma once

#include <cstdint>
#include <string>

class LoopDevice {
public:
    // Attaches `backing` (a file whose size is a multiple of 512).
    explicit LoopDevice(const std::string& backing);
    ~LoopDevice();
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    // "" when no loop device could be made; why_not() then says why.
    const std::string& path() const { return path_; }
    const std::string& why_not() const { return why_not_; }

    // Cuts the backing file to `bytes` and has the device take its new
    // length at once, as a disk that ends early would.
    void shrink(std::uint64_t bytes) const;

private:
    std::string backing_;
    std::string path_;
    std::string why_not_;
};
