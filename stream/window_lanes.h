// The MD5 windows of a hash log kept back until kMd5Lanes of them have
// ended, then digested side by side in one pass of the lanes kernel: the
// windows are independent MD5 chains, and sixteen of them in the lanes of
// a vector unit cost far less than one scalar chain per window. Each
// window's bytes are copied into a lane of one buffer as they arrive, up to
// kMostLaneBytes a lane; the buffer is set aside whole once, and only the
// part the windows fill is ever touched (for windows of 1 MiB, 16 MiB, or
// 32 MiB where each lane takes a large page of its own). A window
// that outgrows its lane, or that must give a digest before it ends,
// leaves the lanes and goes on in a stream state of its own (DigestRun).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "digest/dispatch.h"
#include "platform/platform.h"

class WindowLanes {
public:
    static constexpr std::size_t kMostLaneBytes = std::size_t{2} << 20;

    // Whether a window is open in a lane.
    bool open() const { return open_; }
    // Opens a new window in the next lane. Only when !open() and !full().
    void start();
    // Adds bytes to the open window; false, and nothing added, when they do
    // not fit its lane.
    bool add(const std::uint8_t* data, std::size_t length);
    // The open window ended: its lane waits for the pass.
    void end_open();
    // Whether every lane holds a window that ended.
    bool full() const { return ended_ == kMd5Lanes; }
    // The digests (upper-case hex) of the windows that ended, in order; the
    // open window, if any, moves to the first lane and stays open.
    std::vector<std::string> digest_ended();
    // The bytes of the open window so far.
    std::span<const std::uint8_t> open_bytes() const;
    // Forgets the open window.
    void drop_open() { open_ = false; }
    // Forgets every window.
    void clear();

private:
    // The lanes lie a little more than kMostLaneBytes apart, so that the
    // same place in every lane falls in a different cache set.
    static constexpr std::size_t kStride = kMostLaneBytes + 3 * 64;

    std::uint8_t* lane(std::size_t index) { return buffer_->data() + index * kStride; }

    std::unique_ptr<platform::LargeBuffer> buffer_;  // kMd5Lanes lanes, kStride bytes apart
    std::array<std::size_t, kMd5Lanes> lengths_{};
    std::size_t ended_ = 0;  // lanes 0 to ended_ - 1 hold ended windows
    bool open_ = false;      // lane ended_ holds the open window
};
