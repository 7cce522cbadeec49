#include "jobs/live_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "digest/text.h"

namespace {

// A few redraws a second; the rate and the time left wait as long, so that
// the first chunks of a stream do not give a wild figure.
constexpr std::uint64_t kRedrawMilliseconds = 250;

std::string bytes_text(std::uint64_t count) { return count_text(static_cast<std::int64_t>(count)); }

// Megabytes (10^6 bytes) a second; one decimal while that shows below 10.
std::string rate_text(std::uint64_t done, std::uint64_t elapsed_ms) {
    double rate = static_cast<double>(done) / static_cast<double>(elapsed_ms) / 1000.0;
    char text[32];
    std::snprintf(text, sizeof text, rate < 9.95 ? "%.1f MB/s" : "%.0f MB/s", rate);
    return text;
}

std::string two_digits(std::uint64_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(value % 100));
    return text;
}

// "m:ss left", or "h:mm:ss left" from an hour on, rounded up.
std::string time_left_text(std::uint64_t done, std::uint64_t size, std::uint64_t elapsed_ms) {
    double ms = static_cast<double>(size - done) * static_cast<double>(elapsed_ms) / static_cast<double>(done);
    auto seconds = static_cast<std::uint64_t>(std::ceil(ms / 1000.0));
    std::string minutes = seconds >= 3600 ? std::to_string(seconds / 3600) + ":" + two_digits(seconds / 60 % 60)
                                          : std::to_string(seconds / 60);
    return minutes + ":" + two_digits(seconds % 60) + " left";
}

// Whole percent, rounded down: 100% only once every byte is in.
std::string percent_text(std::uint64_t done, std::uint64_t size) {
    double share = static_cast<double>(done) / static_cast<double>(size);
    unsigned percent = done >= size ? 100 : static_cast<unsigned>(std::min(99.0, std::floor(100 * share)));
    char text[8];
    std::snprintf(text, sizeof text, "%2u%%", percent);
    return text;
}

}  // namespace

std::string progress_text(std::uint64_t done, std::uint64_t size, std::uint64_t elapsed_ms, bool with_bytes) {
    bool sized = size > 0 && done <= size;
    std::vector<std::string> parts;
    if (sized) parts.push_back(percent_text(done, size));
    if (with_bytes) parts.push_back(bytes_text(done) + (sized ? " of " + bytes_text(size) : "") + " bytes");
    if (elapsed_ms >= kRedrawMilliseconds && done > 0) {
        parts.push_back(rate_text(done, elapsed_ms));
        if (sized && done < size) parts.push_back(time_left_text(done, size, elapsed_ms));
    }
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? " " : "  ") + part;
    return text;
}

LiveLine::LiveLine(const RunOutput& out, MillisecondClock clock)
    : terminal_(platform::Terminal::of(out.status)),
      clock_(std::move(clock)),
      column_(out.cursor_column) {}

void LiveLine::follow_image(std::uint64_t total) {
    if (!terminal_) return;
    image_ = Stream{0, total, 0};
    image_on_ = true;
}

void LiveLine::start(std::uint64_t size) {
    if (!terminal_) return;
    input_ = Stream{0, size, 0};
    input_started_ = false;
}

// The clock is read once a chunk and nowhere else, so a stream's time runs
// from its first chunk.
void LiveLine::count(std::uint32_t bytes) {
    std::uint64_t now = clock_();
    if (!input_started_) start_the_clock(now);
    input_.done += bytes;
    image_.done += bytes;
    if (now < next_draw_) return;
    draw(now);
    next_draw_ = now + kRedrawMilliseconds;
}

void LiveLine::start_the_clock(std::uint64_t now) {
    input_started_ = true;
    input_.started = now;
    if (!image_on_) {
        // A file shows its line once it has taken a while; a quick one never.
        next_draw_ = now + kRedrawMilliseconds;
        return;
    }
    if (image_.done == 0) {
        image_.started = now;
        next_draw_ = now + kRedrawMilliseconds;
    } else if (carry_on_) {
        // The rows were up when the last segment ended: up again at once, so
        // that the image's row stays on the screen from segment to segment.
        // Otherwise the image's quarter seconds run on over short segments.
        next_draw_ = now;
    }
}

void LiveLine::end() {
    if (!terminal_) return;
    carry_on_ = image_on_ && rows_shown_ > 0;
    hide();
}

void LiveLine::hide() {
    if (!terminal_ || rows_shown_ == 0) return;
    if (image_on_) {
        terminal_->clear_below(rows_shown_);
    } else {
        terminal_->clear_at_cursor();
    }
    rows_shown_ = 0;
}

// The label and the stream's text within `room` columns, the last of them
// kept free (a character there would leave the cursor waiting to wrap): in
// full, without the byte counts, or not at all.
std::string LiveLine::fitted(const char* label, const Stream& stream, std::uint64_t now,
                             std::size_t room) const {
    for (bool with_bytes : {true, false}) {
        std::string text = label + progress_text(stream.done, stream.size, now - stream.started, with_bytes);
        if (text.size() < room) return text;
    }
    return "";
}

void LiveLine::draw(std::uint64_t now) {
    std::size_t columns = terminal_->columns();
    if (image_on_) {
        std::vector<std::string> rows{fitted(" segment", input_, now, columns),
                                      fitted(" image  ", image_, now, columns)};
        terminal_->show_below(rows);
        rows_shown_ = rows.size();
    } else if (column_ < columns) {
        std::string text = fitted("", input_, now, columns - column_);
        if (text.empty() && rows_shown_ == 0) return;
        terminal_->show_at_cursor(text);
        rows_shown_ = 1;
    }
}
