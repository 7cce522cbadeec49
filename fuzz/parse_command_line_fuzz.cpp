// Any words on the command line (the input split at NUL bytes). The parser
// must come back, never exit; when it ends the run the status is 0 or 1;
// otherwise the settings hold only what the modes can use: full paths that
// are absolute, resolved and within the platform's limit.
//
// The parser opens report files and hash logs, waits three seconds after a
// hash log it cannot open, and the usage screen waits for a key and clears
// the console. None of that may happen thousands of times a second, so the
// harness is linked with --wrap for those platform calls (see
// fuzz/CMakeLists.txt): files open on /dev/null or fail, as a hash of their
// name decides; the clock runs a second per reading; the console is not
// cleared. Standard input, output and the status stream are /dev/null.
#include <string>
#include <vector>

#include "cli/parser.h"
#include "cli/run_state.h"
#include "fuzz/fuzz_target.h"
#include "platform/platform.h"

namespace {

std::FILE* Discard = nullptr;
std::vector<std::FILE*> OpenedHashLogs;  // the parser keeps them open, as a run would
std::uint64_t FakeClock = 0;

// Of the last component only, so that an input behaves the same whatever
// the working directory.
std::uint32_t name_hash(const std::string& path) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : path.substr(path.rfind('/') + 1)) hash = (hash ^ c) * 16777619u;
    return hash;
}

// The parser closes an earlier report file when a later one opens, so only
// the last one and the hash logs are still open.
void close_opened_files() {
    if (ReportStream != stdout) std::fclose(ReportStream);
    ReportStream = stdout;
    for (std::FILE* file : OpenedHashLogs) std::fclose(file);
    OpenedHashLogs.clear();
}

// A full path: absolute, no "." or ".." component, no empty component but
// a trailing one, within the platform's limit.
bool is_full_path(const std::string& path) {
    if (path.empty() || path[0] != '/' || path.size() > platform::max_path_chars()) return false;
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

void check_settings() {
    const RunSettingsRecord& s = RunSettings;
    if (s.per_file_on || s.merge_on) FUZZ_CHECK(is_full_path(s.pattern_path));
    if (s.recovery_on) FUZZ_CHECK(s.recovery_name.size() <= platform::max_path_chars());
    if (s.verify_on) FUZZ_CHECK(s.verify_stream != nullptr && is_full_path(s.verify_path));
    if (ReportStream != stdout) FUZZ_CHECK(is_full_path(s.output_path));
    FUZZ_CHECK((s.sha2_select & ~(kSha256Bit | kSha384Bit | kSha512Bit)) == 0);
    for (std::int32_t flag : {s.header_on, s.crc_on, s.recovery_on, s.per_file_on, s.merge_on, s.verify_on}) {
        FUZZ_CHECK(flag == 0 || flag == 1);
    }
}

}  // namespace

// ---- the platform calls the harness stands in for -------------------------------

extern "C" std::FILE* __wrap__ZN8platform14open_text_fileERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEPKc(
    const std::string& name, const char* mode) {
    if (name_hash(name) % 4 == 0) return nullptr;
    std::FILE* file = std::fopen("/dev/null", mode);
    if (file && std::string(mode) != "a+") OpenedHashLogs.push_back(file);
    return file;
}

extern "C" bool __wrap__ZN8platform11file_existsERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(
    const std::string& name) {
    return name_hash(name) % 8 != 1;
}

extern "C" std::uint64_t __wrap__ZN8platform19steady_millisecondsEv() { return FakeClock += 1000; }
extern "C" void __wrap__ZN8platform18sleep_millisecondsEj(unsigned) {}
extern "C" void __wrap__ZN8platform13clear_consoleEv() {}

// ---- the harness -------------------------------------------------------------------

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_CHECK(std::freopen("/dev/null", "r", stdin) != nullptr);
    FUZZ_CHECK(std::freopen("/dev/null", "w", stdout) != nullptr);
    Discard = std::fopen("/dev/null", "w");
    FUZZ_CHECK(Discard != nullptr);
    return 0;
}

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

    init_run_state();
    ReportStream = stdout;
    StatusStream = Discard;
    std::optional<int> end = parse_command_line(static_cast<int>(words.size()), argv.data());
    if (end) {
        FUZZ_CHECK(*end == 0 || *end == 1);
    } else {
        check_settings();
    }
    close_opened_files();
    RunSettings.verify_stream = nullptr;
    return 0;
}
