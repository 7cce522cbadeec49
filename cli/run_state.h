// The run's settings and the streams and areas every job shares.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

constexpr std::uint32_t kSha256Bit = 0x04;
constexpr std::uint32_t kSha384Bit = 0x08;
constexpr std::uint32_t kSha512Bit = 0x10;

// Everything the command line sets; written by the parser only.
struct RunSettingsRecord {
    // switches
    std::uint32_t sha2_select = 0;
    std::int32_t header_on = 0;
    std::int32_t crc_on = 0;
    std::int32_t recovery_on = 0;
    // fill request
    std::int32_t fill_value = 0;
    std::int64_t fill_sectors = 0;
    std::int64_t fill_bytes = 0;
    // modes, names and the hash log
    std::int32_t per_file_on = 0;
    std::int32_t merge_on = 0;
    std::int32_t verify_on = 0;
    std::string pattern_path;
    std::string verify_path;
    std::FILE* verify_stream = nullptr;
    std::string recovery_name;
    std::string output_path;
};

extern RunSettingsRecord RunSettings;

// Where results go: standard output, or the report file named by -o / -O.
extern std::FILE* ReportStream;
// Progress and failure text: standard error.
extern std::FILE* StatusStream;

constexpr std::size_t kChunkSize = 65536;
// The chunk area every job reads its input into.
extern std::array<std::uint8_t, kChunkSize> ReadBuffer;

// 61 blanks; report lines print prefixes of it to indent.
inline constexpr char PadSpaces[] =
    "                                                             ";
static_assert(sizeof PadSpaces == 62);

// Resets the settings to their zero state before the command line is read.
void init_run_state();
