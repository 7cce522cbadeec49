// Any bytes as a hash log: any line lengths, NUL bytes, CR without LF, no
// line end at all. The reader must hand back exactly the lines a plain
// split at LF gives of the decoded text, and the matcher must take every line apart the way the
// model below does, a literal C-string reading of the log format. A
// mismatch with recovery on must append exactly one command line.
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "fuzz/decoded_text.h"
#include "fuzz/fuzz_target.h"
#include "verify/log_file.h"
#include "verify/numbered_pipe.h"

namespace {

// ---- the model -----------------------------------------------------------------

struct ModelFields {
    std::string hash_text;
    long long begin = 0;
    long long end = 0;
};

// The line as a C text (a NUL byte ends it), taken apart in place:
// 1. scanning back from the end to the second character, stop at the first
//    "|"; every CR or LF passed on the way ends the text there;
// 2. the first character after the leading digits is the separator and
//    ends the text for everything read from before it;
// 3. the hash runs from the first hex digit after the "|" (or the line's
//    start) to the end of the text;
// 4. begin is strtoll's reading of what follows the separator, end the
//    digits after the first "|" that follows the separator.
ModelFields model_fields(std::string_view raw) {
    std::string text(raw.substr(0, raw.find('\0')));
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    std::size_t length = text.size();

    std::size_t field = 0;
    for (std::size_t i = length; i-- > 1;) {
        if (line[i] == '|') {
            field = i;
            break;
        }
        if (line[i] == '\r' || line[i] == '\n') line[i] = '\0';
    }
    std::size_t separator = 0;
    while (line[separator] >= '0' && line[separator] <= '9') ++separator;
    bool rest_exists = line[separator] != '\0';
    line[separator] = '\0';

    ModelFields fields;
    const char* hash = &line[field];
    while (*hash && !std::isxdigit(static_cast<unsigned char>(*hash))) ++hash;
    fields.hash_text = hash;
    if (!rest_exists) return fields;

    const char* rest = &line[separator + 1];
    fields.begin = std::strtoll(rest, nullptr, 10);
    if (const char* bar = std::strchr(rest, '|')) {
        const char* digit = bar + 1;
        while (*digit && !std::isdigit(static_cast<unsigned char>(*digit))) ++digit;
        if (*digit) fields.end = std::strtoll(digit, nullptr, 10);
    }
    return fields;
}

// Lines as a split at LF gives them, of the decoded text: each without its
// LF and one CR before it; a last line without LF counts when it is not
// empty, and keeps a CR.
std::vector<std::string> model_lines(std::string_view bytes) {
    std::string log = decoded(bytes);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t lf = log.find('\n'); lf != std::string::npos; lf = log.find('\n', start)) {
        std::string line(log.substr(start, lf - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = lf + 1;
    }
    if (start < log.size()) lines.emplace_back(log.substr(start));
    return lines;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string expected_command(long long segment, long long begin, long long end) {
    char text[160];
    std::snprintf(text, sizeof text, "sectgrab -i  XX  -o recover.%03lld  -b %lld  -e %llu\n", segment, begin,
                  static_cast<unsigned long long>(end) + 1);
    return text;
}

// ---- the checks ------------------------------------------------------------------

std::string batch_path;

std::string read_all(const std::string& path) {
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[512];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

void check_line_fields(std::string_view line) {
    NumberedPipeLine got = split_numbered_pipe_line(line);
    ModelFields want = model_fields(line);
    FUZZ_CHECK(got.hash_text == want.hash_text);
    FUZZ_CHECK(got.begin == want.begin);
    FUZZ_CHECK(got.end == want.end);
    FUZZ_CHECK(got.end >= 0);
    // The hash text is a view into the line it came from.
    FUZZ_CHECK(got.hash_text.empty() ||
               (got.hash_text.data() >= line.data() &&
                got.hash_text.data() + got.hash_text.size() <= line.data() + line.size()));
}

// The log in memory (a file for the empty log, which fmemopen refuses).
std::FILE* stream_of(std::string_view bytes) {
    static std::string copy;
    copy = bytes;
    std::FILE* stream = copy.empty() ? std::tmpfile() : fmemopen(copy.data(), copy.size(), "rb");
    FUZZ_CHECK(stream != nullptr);
    return stream;
}

void check_reader(std::string_view log) {
    std::vector<std::string> lines = model_lines(log);
    const auto count = static_cast<std::int64_t>(lines.size());
    std::FILE* stream = stream_of(log);
    HashLog reader(stream);
    std::string line;
    // Last line first, then from the top: lines come back in any order.
    FUZZ_CHECK(!reader.read_line(count + 1, line));
    for (std::int64_t k = count; k >= 1 && k > count - 2; --k) {
        FUZZ_CHECK(reader.read_line(k, line));
        FUZZ_CHECK(line == lines[static_cast<std::size_t>(k - 1)]);
    }
    for (std::int64_t k = 1; k <= count; ++k) {
        FUZZ_CHECK(reader.read_line(k, line));
        FUZZ_CHECK(line == lines[static_cast<std::size_t>(k - 1)]);
    }
    FUZZ_CHECK(!reader.read_line(0, line));

    // One segment through the matcher, with recovery on.
    std::int64_t k = 1 + static_cast<std::int64_t>(log.size() % static_cast<std::size_t>(count + 1));
    std::string digest = "D41D8CD98F00B204E9800998ECF8427E";
    ModelFields fields;
    if (k <= count) {
        fields = model_fields(lines[static_cast<std::size_t>(k - 1)]);
        if (fields.hash_text.size() == 32 && log.size() % 2 == 0) digest = fields.hash_text;
    }
    std::remove(batch_path.c_str());
    MatchOutcome outcome = match_segment_hash(reader, k, digest.c_str(), RecoveryRequest{true, batch_path});
    FUZZ_CHECK(!outcome.batch_failed);
    std::string batch = read_all(batch_path);
    if (k > count) {
        FUZZ_CHECK(outcome.match == SegmentMatch::kNotInLog);
        FUZZ_CHECK(batch.empty());
    } else if (same_ignoring_case(fields.hash_text, digest)) {
        FUZZ_CHECK(outcome.match == SegmentMatch::kMatch);
        FUZZ_CHECK(batch.empty());
    } else {
        FUZZ_CHECK(outcome.match == SegmentMatch::kMismatch);
        FUZZ_CHECK(batch == expected_command(k, fields.begin, fields.end));
    }
    std::fclose(stream);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::filesystem::path memory("/dev/shm");  // the batch is written often
    std::filesystem::path place = std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
    batch_path = (place /
                  ("segmatch-fuzz-batch-" + std::to_string(::getpid()))).string();
    std::atexit([] { std::remove(batch_path.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view log(reinterpret_cast<const char*>(data), size);
    check_line_fields(log);
    for (const std::string& line : model_lines(log)) check_line_fields(line);
    check_reader(log);
    return 0;
}
