#include "verify/line_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

ByteLineSource::ByteLineSource(ReadBytes read, std::size_t longest)
    : read_(std::move(read)), longest_(longest == 0 ? 1 : longest) {}

// Moves the unfinished line to the front and reads more behind it. False
// at the end of the bytes.
bool ByteLineSource::fill() {
    if (at_end_) return false;
    std::size_t kept = end_ - begin_;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, kept);
        begin_ = 0;
        end_ = kept;
    }
    if (buffer_.size() < kept + kReadSize) buffer_.resize(kept + kReadSize);
    std::size_t got = read_(buffer_.data() + end_, kReadSize);
    if (got == 0 || got > kReadSize) {
        failed_ = got == kReadFailed;
        at_end_ = true;
        return false;
    }
    end_ += got;
    return true;
}

bool ByteLineSource::next_line(std::string_view& line) {
    last_cut_ = false;
    for (;;) {
        const char* start = buffer_.data() + begin_;
        std::size_t available = end_ - begin_;
        const void* lf = available > scanned_
                             ? std::memchr(start + scanned_, '\n', available - scanned_)
                             : nullptr;
        if (lf) {
            std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
            begin_ += length + 1;
            scanned_ = 0;
            if (skipping_) {
                skipping_ = false;
                continue;
            }
            if (length > 0 && start[length - 1] == '\r') --length;
            if (length > longest_) {
                length = longest_;
                ++cut_lines_;
                last_cut_ = true;
            }
            line = std::string_view(start, length);
            return true;
        }
        scanned_ = available;
        // Past the longest line and the CR that may end it: hand out the
        // head of the line; its rest is dropped as it comes.
        if (available > longest_ + 1 && !skipping_) {
            line = std::string_view(start, longest_);
            skipping_ = true;
            ++cut_lines_;
            last_cut_ = true;
            begin_ = end_;
            scanned_ = 0;
            return true;
        }
        if (skipping_) {
            begin_ = end_;
            scanned_ = 0;
        }
        if (!fill()) {
            std::size_t rest = end_ - begin_;
            begin_ = end_;
            scanned_ = 0;
            if (rest == 0 || skipping_ || failed_) return false;
            line = std::string_view(buffer_.data() + end_ - rest, std::min(rest, longest_));
            if (rest > longest_) {
                ++cut_lines_;
                last_cut_ = true;
            }
            return true;
        }
    }
}
