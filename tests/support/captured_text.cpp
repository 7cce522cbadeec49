#include "tests/support/captured_text.h"

#include <regex>

std::string contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
    return text;
}

std::string mask_clock(const std::string& status) {
    static const std::regex kStart("    [A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
    static const std::regex kElapsed("   [0-9]+ mins\\. [0-9]{2} secs\\.  ");
    std::string masked;
    std::size_t start = 0;
    while (start < status.size()) {
        std::size_t end = status.find('\n', start);
        end = end == std::string::npos ? status.size() : end + 1;
        std::string line = status.substr(start, end - start);
        if (line.find(':') != std::string::npos) line = std::regex_replace(line, kStart, "    DATE");
        if (line.find(" mins. ") != std::string::npos) line = std::regex_replace(line, kElapsed, kMaskedElapsed);
        masked += line;
        start = end;
    }
    return masked;
}

std::string mask_seconds(const std::string& status) {
    static const std::regex kSeconds("\n            [0-9]+ seconds \r");
    return std::regex_replace(status, kSeconds, "\n            N seconds \r");
}
