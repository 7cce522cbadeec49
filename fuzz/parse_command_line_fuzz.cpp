// Any words on the command line (the input split at NUL bytes). The parser
// only reads the words: it must come back, never exit, and touch no file;
// when it ends the run the status is 0 or 1; otherwise the settings and the
// files it names hold only what the run can use: full paths that are
// absolute and resolved, of any length.
#include <string>
#include <vector>

#include "cli/parser.h"
#include "fuzz/fuzz_target.h"

namespace {

// A full path: absolute, no "." or ".." component, no empty component but
// a trailing one.
bool is_full_path(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    std::size_t start = 1;
    while (start < path.size()) {
        std::size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "." || part == "..") return false;
        if (part.empty()) return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

void check_settings(const CommandLine& line) {
    const RunSettings& s = line.settings;
    if (s.per_file_on || s.merge_on) FUZZ_CHECK(is_full_path(s.pattern_path));
    if (s.verify_on) FUZZ_CHECK(is_full_path(s.verify_path));
    if (!s.output_path.empty()) FUZZ_CHECK(is_full_path(s.output_path));
    for (const RoleFile& file : line.files) FUZZ_CHECK(is_full_path(file.path));
    std::uint32_t sha2_bits = 0;
    for (const AlgorithmRow& row : kAlgorithmTable) sha2_bits |= row.sha2_bit;
    FUZZ_CHECK((s.sha2_select & ~sha2_bits) == 0);
    for (std::int32_t flag : {s.header_on, s.crc_on, s.recovery_on, s.per_file_on, s.merge_on, s.verify_on}) {
        FUZZ_CHECK(flag == 0 || flag == 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words = {"segmatch"};
    words.emplace_back();
    for (std::size_t i = 0; i < size && words.size() < 64; ++i) {
        if (data[i] == '\0') {
            words.emplace_back();
        } else {
            words.back().push_back(static_cast<char>(data[i]));
        }
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    CommandLine line = parse_command_line(static_cast<int>(words.size()), argv.data());
    if (line.end) {
        FUZZ_CHECK(line.end->status == 0 || line.end->status == 1);
    } else {
        check_settings(line);
    }
    return 0;
}
