#include "cli/parser.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "cli/run_state.h"
#include "cli/usage.h"
#include "platform/platform.h"

namespace {

constexpr int kRefused = 1;

bool is_value_letter(char letter) {
    return std::strchr("cfFmoOrRsStTvV", letter) != nullptr;
}

// Letters whose value names a file that must not be mistaken for an option.
bool takes_file_name(char letter) {
    return std::strchr("oOrR", letter) != nullptr;
}

std::optional<int> refuse_long_path(const std::string& value) {
    std::fprintf(StatusStream, "\npath too long (at most %zu characters): %s\n",
                 platform::max_path_chars(), value.c_str());
    return kRefused;
}

std::optional<int> set_pattern(const char* value) {
    std::optional<std::string> path = platform::full_path(value);
    if (!path) return refuse_long_path(value);
    RunSettings.pattern_path = *path;
    return std::nullopt;
}

// Leading decimal digits; a number past 32 bits wraps, so the fill byte is
// always the typed number modulo 256.
std::int32_t leading_decimal(const char* value) {
    std::uint32_t number = 0;
    for (; std::isdigit(static_cast<unsigned char>(*value)); ++value) {
        number = number * 10 + static_cast<std::uint32_t>(*value - '0');
    }
    return static_cast<std::int32_t>(number);
}

// Blanks, a sign, digits; no digits give 0, and a number beyond the 64-bit
// range stops at the largest (or smallest) 64-bit value.
std::int64_t signed_count(const char* value) {
    while (std::isspace(static_cast<unsigned char>(*value))) ++value;
    bool negative = *value == '-';
    if (*value == '-' || *value == '+') ++value;
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;  // magnitude of INT64_MIN
    std::uint64_t magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*value)); ++value) {
        unsigned digit = static_cast<unsigned>(*value - '0');
        magnitude = magnitude > (kLimit - digit) / 10 ? kLimit : magnitude * 10 + digit;
    }
    if (negative) return magnitude >= kLimit ? std::numeric_limits<std::int64_t>::min()
                                             : -static_cast<std::int64_t>(magnitude);
    return magnitude >= kLimit ? std::numeric_limits<std::int64_t>::max()
                               : static_cast<std::int64_t>(magnitude);
}

std::optional<int> set_fill_value(const char* value) {
    if (!std::isdigit(static_cast<unsigned char>(value[0]))) {
        std::printf("\nthe -c option requires a decimal value, not %c\n", value[0]);
        return kRefused;
    }
    RunSettings.fill_value = leading_decimal(value);
    return std::nullopt;
}

bool is_stdout_name(const char* value) {
    const char* word = "stdout";
    for (; *value && *word; ++value, ++word) {
        if (std::tolower(static_cast<unsigned char>(*value)) != *word) return false;
    }
    return *value == '\0' && *word == '\0';
}

std::optional<int> open_report(const char* value) {
    if (is_stdout_name(value)) return std::nullopt;
    std::optional<std::string> path = platform::full_path(value);
    if (!path) return refuse_long_path(value);
    std::FILE* report = platform::open_text_file(*path, "a+");
    if (!report) {
        std::fprintf(StatusStream, "\nCan't open report file %s\n", path->c_str());
        return kRefused;
    }
    if (ReportStream != stdout) std::fclose(ReportStream);
    RunSettings.output_path = *path;
    ReportStream = report;
    return std::nullopt;
}

std::optional<int> open_hash_log(const char* value) {
    std::optional<std::string> path = platform::full_path(value);
    if (!path) return refuse_long_path(value);
    RunSettings.verify_on = 1;
    RunSettings.verify_path = *path;
    RunSettings.verify_stream = nullptr;
    if (platform::file_exists(*path)) {
        RunSettings.verify_stream = platform::open_text_file(*path, "rb");
    }
    if (!RunSettings.verify_stream) {
        RunSettings.verify_on = 0;
        std::printf("\nCan't open verify file %s", path->c_str());
        std::fflush(stdout);
        pause_seconds(3);
    }
    return std::nullopt;
}

std::optional<int> set_recovery_name(const char* value) {
    if (std::strlen(value) > platform::max_path_chars()) return refuse_long_path(value);
    RunSettings.recovery_on = 1;
    RunSettings.recovery_name = value;
    return std::nullopt;
}

std::optional<int> apply_value(char letter, const char* value) {
    switch (letter) {
        case 'c': return set_fill_value(value);
        case 'f':
        case 'F': RunSettings.per_file_on = 1; return set_pattern(value);
        case 'm': RunSettings.merge_on = 1; return set_pattern(value);
        case 'O': RunSettings.header_on = 1; return open_report(value);
        case 'o': return open_report(value);
        case 'r':
        case 'R': return set_recovery_name(value);
        case 's':
        case 'S': RunSettings.fill_sectors = signed_count(value); return std::nullopt;
        case 't':
        case 'T': RunSettings.fill_bytes = signed_count(value); return std::nullopt;
        default: return open_hash_log(value);  // v, V
    }
}

std::optional<std::uint32_t> digest_bit(char letter) {
    switch (letter) {
        case '2': return kSha256Bit;
        case '3': return kSha384Bit;
        case '5': return kSha512Bit;
        default: return std::nullopt;
    }
}

// Acts on the letters of one option word. `next` is the index of the word
// after it and moves past a detached value.
std::optional<int> parse_option_word(int argc, char** argv, int& next) {
    const char* word = argv[next - 1];
    for (const char* letter = word + 1; *letter; ++letter) {
        if (std::optional<std::uint32_t> bit = digest_bit(*letter)) {
            RunSettings.sha2_select |= *bit;
            return std::nullopt;  // a digest letter ends its word
        }
        if (*letter == 'C') {
            RunSettings.crc_on = 1;
            continue;
        }
        if (*letter == '@') {
            print_sha2_notice();
            return kRefused;
        }
        if (!is_value_letter(*letter)) return show_usage();
        if (letter[1] != '\0') return apply_value(*letter, letter + 1);
        if (next >= argc) {
            std::fprintf(StatusStream, "\nthe -%c option requires a value\n", *letter);
            return kRefused;
        }
        const char* value = argv[next++];
        if (takes_file_name(*letter) && value[0] == '-') {
            std::fprintf(StatusStream, "\nthe -%c option requires a file name, not %s\n",
                         *letter, value);
            return kRefused;
        }
        return apply_value(*letter, value);
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> parse_command_line(int argc, char** argv) {
    RunSettings.pattern_path.clear();
    RunSettings.sha2_select = 0;
    if (argc == 2 && argv[1][0] != '-') {
        RunSettings.per_file_on = 1;
        return set_pattern(argv[1]);
    }
    int index = 1;
    while (index < argc && argv[index][0] != '-') ++index;  // leading words are ignored
    while (index < argc && argv[index][0] == '-') {
        ++index;
        if (std::optional<int> end = parse_option_word(argc, argv, index)) return end;
    }
    return std::nullopt;
}

void pause_seconds(int seconds) {
    if (seconds <= 0) return;
    std::uint64_t start = platform::steady_milliseconds();
    while ((platform::steady_milliseconds() - start) * 0.001 < seconds) {
        platform::sleep_milliseconds(10);
    }
}
