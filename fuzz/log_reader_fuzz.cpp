// Any bytes as a hash log, read by the hash-log reader through its line
// splitter. Whatever the log holds, the reader must end, must give the same
// items however the bytes arrive, and must hand out only what it promises:
// digests of the right length in hex, windows without a fault only in the
// stream's order and able to hold a byte, and, for a numbered pipe log,
// exactly the lines of its decoded text, split at LF, CR LF or a lone CR.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/decoded_text.h"
#include "fuzz/fuzz_target.h"
#include "tests/unit/log_reader_testing.h"

namespace {

// A short longest line, so that cut lines happen often.
constexpr std::size_t kLongest = 1000;

ReadLog read_items(std::string_view log, std::size_t read_size) {
    ReadLog items = read_log(std::string(log), read_size, kLongest);
    FUZZ_CHECK(items.at_end);
    FUZZ_CHECK(items.windows_read == items.windows.size());
    return items;
}

bool is_digest(const std::string& hash, HashAlgorithm algorithm) {
    return hash.size() == hex_length(algorithm) &&
           std::all_of(hash.begin(), hash.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

void check_windows(const std::vector<Window>& windows) {
    bool any = false;
    std::uint64_t furthest_end = 0;
    for (const Window& w : windows) {
        FUZZ_CHECK(w.begin.least <= w.begin.most && w.end.least <= w.end.most);
        bool some_hash = false;
        for (const AlgorithmRow& row : kAlgorithmTable) {
            if (w.hash(row.algorithm).empty()) continue;
            some_hash = true;
            FUZZ_CHECK(is_digest(w.hash(row.algorithm), row.algorithm));
        }
        FUZZ_CHECK(some_hash);
        if (w.fault == WindowFault::kNone) {
            FUZZ_CHECK(w.end.most > w.begin.least);
            FUZZ_CHECK(!any || w.begin.least >= furthest_end);
        }
        furthest_end = any ? std::max(furthest_end, w.end.least) : w.end.least;
        any = true;
    }
}

// Lines as the splitter gives them: each ends at an LF, a CR LF or a lone
// CR, and is cut to the splitter's longest; a last line without a line end
// counts when it is not empty.
std::vector<std::string> model_lines(std::string_view bytes) {
    std::string log = decoded(bytes);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find_first_of("\r\n", start);
        std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.size() > kLongest) line.resize(kLongest);
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + (log.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

bool same_windows(const std::vector<Window>& a, const std::vector<Window>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].begin != b[k].begin || a[k].end != b[k].end || a[k].fault != b[k].fault ||
            a[k].hashes != b[k].hashes) {
            return false;
        }
    }
    return true;
}

bool same_files(const std::vector<ListedFile>& a, const std::vector<ListedFile>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].name != b[k].name || a[k].hash != b[k].hash ||
            (!a[k].hash.empty() && a[k].algorithm != b[k].algorithm)) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view log(reinterpret_cast<const char*>(data), size);
    ReadLog whole = read_items(log, 65536);
    ReadLog bytewise = read_items(log, 1 + size % 7);

    FUZZ_CHECK(whole.kind == bytewise.kind);
    FUZZ_CHECK(same_windows(whole.windows, bytewise.windows));
    FUZZ_CHECK(same_files(whole.files, bytewise.files));
    FUZZ_CHECK(whole.lines == bytewise.lines);
    FUZZ_CHECK(whole.unknown_lines == bytewise.unknown_lines);
    for (std::size_t a = 0; a < whole.totals.size(); ++a) {
        FUZZ_CHECK(whole.totals[a].hash == bytewise.totals[a].hash);
        FUZZ_CHECK(whole.totals[a].conflicting == bytewise.totals[a].conflicting);
        if (!whole.totals[a].hash.empty()) FUZZ_CHECK(is_digest(whole.totals[a].hash, kAlgorithmTable[a].algorithm));
    }
    FUZZ_CHECK(whole.length.known == bytewise.length.known && whole.length.bytes == bytewise.length.bytes);

    check_windows(whole.windows);
    for (const ListedFile& file : whole.files) {
        FUZZ_CHECK(!file.name.empty());
        FUZZ_CHECK(file.hash.empty() || is_digest(file.hash, file.algorithm));
    }
    if (whole.kind == LogKind::kNumberedPipe) {
        FUZZ_CHECK(whole.lines == model_lines(log));
        FUZZ_CHECK(whole.windows.empty() && whole.files.empty());
    } else {
        FUZZ_CHECK(whole.lines.empty());
    }
    return 0;
}
