#include "cli/parser.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "jobs/escaped_name.h"
#include "jobs/exit_status.h"
#include "platform/platform.h"

namespace {

// The words end the run with exit status 1.
EarlyEnd refusal(std::string message, bool to_stdout = false) {
    return EarlyEnd{EarlyEnd::Kind::kMessage, std::move(message), to_stdout, kExitRefused};
}

bool is_value_letter(char letter) {
    return std::strchr("cfFmoOrRsStTvV", letter) != nullptr;
}

// Letters whose value names a file that must not be mistaken for an option.
bool takes_file_name(char letter) {
    return std::strchr("oOrR", letter) != nullptr;
}

// A relative name cannot be made a full path when the current directory
// has no name (it was deleted, or it is deeper than the system can say).
EarlyEnd refuse_unresolvable(const std::string& value) {
    return refusal("\nCan't make a full path of " + value + ": the current directory has no name\n");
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

bool is_stdout_name(const char* value) {
    const char* word = "stdout";
    for (; *value && *word; ++value, ++word) {
        if (std::tolower(static_cast<unsigned char>(*value)) != *word) return false;
    }
    return *value == '\0' && *word == '\0';
}

// Reads the words into a CommandLine; each step records what it found and
// returns an EarlyEnd when the words end the run there.
class Parser {
public:
    CommandLine line;

    std::optional<EarlyEnd> set_pattern(const char* value) {
        std::optional<std::string> path = platform::full_path(value);
        if (!path) return refuse_unresolvable(value);
        line.settings.pattern_path = *path;
        return std::nullopt;
    }

    // Acts on the letters of one option word. `next` is the index of the
    // word after it and moves past a detached value.
    std::optional<EarlyEnd> parse_option_word(int argc, char** argv, int& next) {
        const char* word = argv[next - 1];
        if (std::strcmp(word, "--version") == 0) {
            return EarlyEnd{EarlyEnd::Kind::kMessage, "segmatch " SEGMATCH_VERSION "\n", true, kExitSuccess};
        }
        if (std::strncmp(word, "--dfxml", 7) == 0 && (word[7] == '\0' || word[7] == '=')) {
            return dfxml_option(argc, argv, next, word);
        }
        for (const char* letter = word + 1; *letter; ++letter) {
            if (std::optional<std::uint32_t> bit = digest_bit(*letter)) {
                line.settings.sha2_select |= *bit;
                return std::nullopt;  // a digest letter ends its word
            }
            if (*letter == 'C') {
                line.settings.crc_on = 1;
                continue;
            }
            if (*letter == '@') return EarlyEnd{EarlyEnd::Kind::kSha2Notice, "", true, kExitRefused};
            if (!is_value_letter(*letter)) return EarlyEnd{EarlyEnd::Kind::kUsage, word, true, kExitSuccess};
            if (letter[1] != '\0') return apply_value(*letter, letter + 1);
            if (next >= argc) return refusal(std::string("\nthe -") + *letter + " option requires a value\n");
            const char* value = argv[next++];
            if (takes_file_name(*letter) && value[0] == '-') {
                return refusal(std::string("\nthe -") + *letter + " option requires a file name, not " + value +
                               "\n");
            }
            return apply_value(*letter, value);
        }
        return std::nullopt;
    }

private:
    // --dfxml FILE or --dfxml=FILE: the DFXML document the run writes.
    std::optional<EarlyEnd> dfxml_option(int argc, char** argv, int& next, const char* word) {
        const char* value = word[7] == '=' ? word + 8 : nullptr;
        if (!value) {
            if (next >= argc) return refusal("\nthe --dfxml option requires a value\n");
            value = argv[next++];
            if (value[0] == '-') return refusal(std::string("\nthe --dfxml option requires a file name, not ") + value + "\n");
        }
        if (value[0] == '\0') return refusal("\nthe --dfxml option requires a value\n");
        std::optional<std::string> path = platform::full_path(value);
        if (!path) return refuse_unresolvable(value);
        line.settings.dfxml_path = *path;
        line.files.push_back(RoleFile{FileRole::kDfxml, *path});
        return std::nullopt;
    }

    static std::optional<std::uint32_t> digest_bit(char letter) {
        switch (letter) {
            case '2': return sha2_bit(HashAlgorithm::kSha256);
            case '3': return sha2_bit(HashAlgorithm::kSha384);
            case '5': return sha2_bit(HashAlgorithm::kSha512);
            default: return std::nullopt;
        }
    }

    std::optional<EarlyEnd> apply_value(char letter, const char* value) {
        RunSettings& s = line.settings;
        switch (letter) {
            case 'c': return set_fill_value(value);
            case 'f':
            case 'F': s.per_file_on = 1; return set_pattern(value);
            case 'm': s.merge_on = 1; return set_pattern(value);
            case 'O': s.header_on = 1; return name_report(value);
            case 'o': return name_report(value);
            case 'r':
            case 'R': return set_recovery_name(value);
            case 's':
            case 'S': s.fill_sectors = signed_count(value); return std::nullopt;
            case 't':
            case 'T': s.fill_bytes = signed_count(value); return std::nullopt;
            default: return name_hash_log(value);  // v, V
        }
    }

    std::optional<EarlyEnd> set_fill_value(const char* value) {
        if (!std::isdigit(static_cast<unsigned char>(value[0]))) {
            return refusal(std::string("\nthe -c option requires a decimal value, not ") + value[0] + "\n", true);
        }
        line.settings.fill_value = leading_decimal(value);
        return std::nullopt;
    }

    // "stdout" in any letter case leaves the report where it is.
    std::optional<EarlyEnd> name_report(const char* value) {
        if (is_stdout_name(value)) return std::nullopt;
        std::optional<std::string> path = platform::full_path(value);
        if (!path) return refuse_unresolvable(value);
        line.settings.output_path = *path;
        line.files.push_back(RoleFile{FileRole::kReport, *path});
        return std::nullopt;
    }

    std::optional<EarlyEnd> name_hash_log(const char* value) {
        std::optional<std::string> path = platform::full_path(value);
        if (!path) return refuse_unresolvable(value);
        line.settings.verify_on = 1;
        line.settings.verify_path = *path;
        line.files.push_back(RoleFile{FileRole::kHashLog, *path});
        return std::nullopt;
    }

    std::optional<EarlyEnd> set_recovery_name(const char* value) {
        line.settings.recovery_on = 1;
        line.settings.recovery_name = value;
        return std::nullopt;
    }
};

}  // namespace

CommandLine parse_command_line(int argc, char** argv) {
    Parser parser;
    for (int index = 1; index < argc; ++index) {
        if (platform::is_help_word(argv[index])) {
            parser.line.end = EarlyEnd{EarlyEnd::Kind::kHelp, "", true, kExitSuccess};
            return parser.line;
        }
    }
    if (argc == 2 && argv[1][0] != '-') {
        parser.line.settings.per_file_on = 1;
        parser.line.end = parser.set_pattern(argv[1]);
        return parser.line;
    }
    int index = 1;
    while (index < argc && argv[index][0] != '-') ++index;  // leading words are ignored
    std::optional<IgnoredWords> ignored;
    // With no option at all, every word from the first on goes unread.
    if (index > 1) ignored = IgnoredWords{argv[1], index < argc};
    while (index < argc && argv[index][0] == '-') {
        ++index;
        if (std::optional<EarlyEnd> end = parser.parse_option_word(argc, argv, index)) {
            parser.line.end = std::move(end);
            return parser.line;
        }
    }
    if (!ignored && index < argc) ignored = IgnoredWords{argv[index], false};
    parser.line.ignored = ignored;
    return parser.line;
}

std::string ignored_words_text(const IgnoredWords& ignored) {
    std::string word = escaped_name(ignored.first);
    std::string where = ignored.before_options ? "ignored before the first option: " + word
                                               : "ignored from " + word + " on";
    // cmd.exe hands a pattern on as it is, and quotes there would only
    // become part of the name.
    if (!platform::shell_expands_wildcards()) return where + "\n";
    // The pattern the word was likely expanded from: its extension made a
    // wildcard ("image.002" gives "image.*").
    std::string pattern = ignored.first;
    std::size_t name = pattern.find_last_of("/\\");
    std::size_t dot = pattern.rfind('.');
    if (dot != std::string::npos && (name == std::string::npos || dot > name)) {
        pattern.replace(dot, std::string::npos, ".*");
    } else {
        pattern += "*";
    }
    return where + ": quote a wildcard pattern ('" + escaped_name(pattern) +
           "') so that the shell does not expand it\n";
}
