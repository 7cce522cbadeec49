#include "verify/recovery_batch.h"

#include <cstdio>

#include "platform/platform.h"

namespace {

// The segment number names the output file: at least three digits.
std::string padded_segment(std::int64_t segment) {
    std::string digits = std::to_string(segment);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

constexpr std::uint64_t kSectorBytes = 512;

}  // namespace

SectorRange sectors_holding(std::uint64_t begin, std::uint64_t end) {
    return {static_cast<std::int64_t>(begin / kSectorBytes), static_cast<std::int64_t>((end - 1) / kSectorBytes)};
}

std::string recovery_command(std::int64_t segment, std::int64_t begin, std::int64_t end) {
    // The tool takes the range as begin and one past its last unit. end is a
    // non-negative 64-bit value, so one more always fits in 64 unsigned bits.
    std::uint64_t past_end = static_cast<std::uint64_t>(end) + 1;
    return "sectgrab -i  XX  -o recover." + padded_segment(segment) +
           "  -b " + std::to_string(begin) + "  -e " + std::to_string(past_end) + "\n";
}

bool append_recovery_command(const std::string& batch_name, std::int64_t segment,
                             std::int64_t begin, std::int64_t end) {
    // Text mode, so that the line ends as the platform's batch files expect;
    // closed at once, so every line written so far is complete on disk.
    std::FILE* batch = platform::open_text_file(batch_name, "a");
    if (!batch) return false;
    bool written = std::fputs(recovery_command(segment, begin, end).c_str(), batch) >= 0;
    bool closed = std::fclose(batch) == 0;
    return written && closed;
}
