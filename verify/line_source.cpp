#include "verify/line_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

ByteLineSource::ByteLineSource(ReadBytes read, std::size_t longest, LineEnds ends)
    : read_(std::move(read)), longest_(longest == 0 ? 1 : longest), ends_(ends) {}

// Moves the unfinished line to the front and decodes more behind it. False
// at the end of the bytes, when nothing more came.
bool ByteLineSource::fill() {
    if (at_end_) return false;
    std::size_t kept = end_ - begin_;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, kept);
        begin_ = 0;
        end_ = kept;
    }
    buffer_.resize(end_);
    raw_.resize(kReadSize);
    for (;;) {
        std::size_t got = read_(raw_.data(), kReadSize);
        if (got == 0 || got > kReadSize) {
            failed_ = got == kReadFailed;
            at_end_ = true;
            if (!failed_) decoder_.finish(buffer_);
            bool more = buffer_.size() > end_;
            end_ = buffer_.size();
            return more;
        }
        // The decoder may hold the first bytes back until it knows their
        // encoding.
        decoder_.feed(raw_.data(), got, buffer_);
        if (buffer_.size() > end_) {
            end_ = buffer_.size();
            return true;
        }
    }
}

// The first LF, or with kLfOrCr the first LF or CR, in the bytes.
const char* ByteLineSource::find_line_end(const char* from, std::size_t size) const {
    const char* lf = static_cast<const char*>(std::memchr(from, '\n', size));
    if (ends_ == LineEnds::kLf) return lf;
    std::size_t before_lf = lf ? static_cast<std::size_t>(lf - from) : size;
    const char* cr = static_cast<const char*>(std::memchr(from, '\r', before_lf));
    return cr ? cr : lf;
}

bool ByteLineSource::hand_out(std::string_view& line, const char* start, std::size_t length) {
    if (length > longest_) {
        length = longest_;
        ++cut_lines_;
        last_cut_ = true;
    }
    line = std::string_view(start, length);
    ++lines_;
    if (decoder_.undecodable() > 0 && line.find(TextDecoder::kReplacement) != std::string_view::npos) {
        if (undecodable_lines_++ == 0) first_undecodable_ = lines_;
    }
    return true;
}

bool ByteLineSource::next_line(std::string_view& line) {
    last_cut_ = false;
    for (;;) {
        const char* start = buffer_.data() + begin_;
        std::size_t available = end_ - begin_;
        const char* found =
            available > scanned_ ? find_line_end(start + scanned_, available - scanned_) : nullptr;
        bool wait = false;
        if (found) {
            std::size_t length = static_cast<std::size_t>(found - start);
            std::size_t after = length + 1;
            if (*found == '\r') {
                // CR LF is one line end: whether an LF follows a CR that
                // ends the bytes so far is for the next read to tell.
                wait = after == available && !at_end_;
                if (after < available && start[after] == '\n') ++after;
            } else if (length > 0 && start[length - 1] == '\r') {
                --length;
            }
            if (!wait) {
                begin_ += after;
                scanned_ = 0;
                if (skipping_) {
                    skipping_ = false;
                    continue;
                }
                return hand_out(line, start, length);
            }
            scanned_ = length;
        } else {
            scanned_ = available;
        }
        // Past the longest line and the CR that may end it: hand out the
        // head of the line; its rest is dropped as it comes.
        if (available > longest_ + 1 && !skipping_) {
            skipping_ = true;
            begin_ = end_;
            scanned_ = 0;
            return hand_out(line, start, longest_ + 1);
        }
        if (skipping_) {
            // Dropped up to the end of the bytes, but for a CR whose LF may
            // come with the next read: the two still end the line as one.
            begin_ = wait ? begin_ + scanned_ : end_;
            scanned_ = 0;
        }
        if (!fill()) {
            std::size_t rest = end_ - begin_;
            const char* last = buffer_.data() + begin_;
            begin_ = end_;
            scanned_ = 0;
            // A CR at the very end ends its line, an empty one too.
            bool ended = rest > 0 && ends_ == LineEnds::kLfOrCr && last[rest - 1] == '\r';
            if (ended) --rest;
            if ((rest == 0 && !ended) || skipping_ || failed_) return false;
            return hand_out(line, last, rest);
        }
    }
}
