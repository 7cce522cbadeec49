// The live progress of the input in hand, shown while the status stream is
// a terminal: percent done, bytes done of the total, MB/s and time left,
// and in merge mode the same for the whole image on a row of its own. The
// feeder reports every chunk and takes the text away at the end of every
// input, before the mode writes a word, so that the screen left behind
// holds the program's own text alone, column for column.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "jobs/run_settings.h"
#include "platform/platform.h"
#include "stream/feeder.h"

// Readings of a steady clock in milliseconds; tests hand in their own.
using MillisecondClock = std::function<std::uint64_t()>;

class LiveLine : public ReadProgress {
public:
    // Shows nothing, and reads no clock, unless out.status is a terminal.
    // The text goes on the cursor's row, from out.cursor_column on, until
    // follow_image().
    explicit LiveLine(const RunOutput& out, MillisecondClock clock = platform::steady_milliseconds);

    // Merge mode, whose status row of a segment has its own text to the
    // right of the cursor: the progress goes on rows under it, the
    // segment's and then the whole image's, of `total` bytes. Merge mode
    // ends its table with more line ends than these rows, so that they are
    // the rows the screen would have scrolled to anyway.
    void follow_image(std::uint64_t total);

    // The feeder: an input of `size` bytes (0: not known) starts; `bytes`
    // more of it were read; it ended, and the text must go.
    void start(std::uint64_t size) override;
    void advance(std::uint32_t bytes) override {
        if (terminal_) count(bytes);
    }
    void end() override;
    // The text goes in the middle of an input, for the mode to write where
    // it stood; it comes back at the next redraw.
    void hide();

private:
    struct Stream {
        std::uint64_t done = 0;
        std::uint64_t size = 0;  // 0: not known
        std::uint64_t started = 0;
    };
    void count(std::uint32_t bytes);
    void start_the_clock(std::uint64_t now);
    void draw(std::uint64_t now);
    std::string fitted(const char* label, const Stream& stream, std::uint64_t now, std::size_t room) const;

    std::optional<platform::Terminal> terminal_;
    MillisecondClock clock_;
    Stream input_;
    bool input_started_ = false;  // its first chunk is in
    Stream image_;
    bool image_on_ = false;      // on rows under the cursor's, else on its row from column_ on
    std::size_t column_ = 0;
    std::uint64_t next_draw_ = 0;
    std::size_t rows_shown_ = 0;
    bool carry_on_ = false;      // the image's row was up when the last input ended
};

// One stream's progress after `elapsed_ms`, e.g.
// " 37%  1,234,567,890 of 3,221,225,472 bytes  712 MB/s  0:03 left". A size
// that is not known (0) or was passed gives the bytes and the rate alone;
// the rate and the time left wait until the stream has run a little while;
// `with_bytes` false leaves out the byte counts.
std::string progress_text(std::uint64_t done, std::uint64_t size, std::uint64_t elapsed_ms, bool with_bytes);
