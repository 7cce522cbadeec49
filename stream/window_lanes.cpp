#include "stream/window_lanes.h"

#include <cstring>

#include "digest/md5_lanes.h"

void WindowLanes::start() {
    if (!buffer_) buffer_ = std::make_unique<platform::LargeBuffer>(kMd5Lanes * kStride);
    lengths_[ended_] = 0;
    open_ = true;
}

bool WindowLanes::add(const std::uint8_t* data, std::size_t length) {
    if (length == 0) return true;
    if (length > kMostLaneBytes - lengths_[ended_]) return false;
    std::memcpy(lane(ended_) + lengths_[ended_], data, length);
    lengths_[ended_] += length;
    return true;
}

void WindowLanes::end_open() {
    open_ = false;
    ++ended_;
}

std::vector<std::string> WindowLanes::digest_ended() {
    std::vector<std::string> digests;
    if (ended_ == 0) return digests;
    for (const Md5Text& text : md5_of_lanes(buffer_->data(), kStride, std::span(lengths_).first(ended_))) {
        digests.emplace_back(text.data());
    }
    if (open_) {
        std::memmove(lane(0), lane(ended_), lengths_[ended_]);
        lengths_[0] = lengths_[ended_];
    }
    ended_ = 0;
    return digests;
}

std::span<const std::uint8_t> WindowLanes::open_bytes() const {
    if (!open_) return {};
    return {buffer_->data() + ended_ * kStride, lengths_[ended_]};
}

void WindowLanes::clear() {
    ended_ = 0;
    open_ = false;
}
