#include "verify/log_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "verify/line_source.h"
#include "verify/log_format.h"
#include "verify/log_reader.h"
#include "verify/segment_list.h"

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

HashLog::HashLog(std::FILE* stream) {
    if (!stream) return;
    if (platform::is_character_device(stream)) {
        load_ = Load::kCharacterDevice;
        return;
    }
    // A log that cannot be rewound (a pipe) is read from where it stands.
    if (std::fseek(stream, 0, SEEK_SET) != 0) std::clearerr(stream);
    std::vector<char> chunk(kReadChunk);
    while (std::size_t got = std::fread(chunk.data(), 1, chunk.size(), stream)) {
        if (text_.size() + got > kMaxBytes) {
            load_ = Load::kTooLarge;
            std::string().swap(text_);
            return;
        }
        text_.append(chunk.data(), got);
    }
    if (std::ferror(stream)) {
        // The lines read whole before the error stand; the rest is lost.
        load_ = Load::kReadError;
        std::size_t last_lf = text_.rfind('\n');
        text_.resize(last_lf == std::string::npos ? 0 : last_lf + 1);
    }
    summarise();
}

HashLog::HashLog(std::FILE* stream, std::uint64_t size) : file_(stream), bound_(kMaxFileBytes) {
    if (size > bound_) {
        load_ = Load::kTooLarge;
        return;
    }
    summarise();
}

HashLog::~HashLog() {
    reader_.reset();
    lines_.reset();
    if (file_) std::fclose(file_);
}

// The next bytes of the pass. A file that grows past its bound while it is
// read is refused like one that was too large from the start.
std::size_t HashLog::read_bytes(char* buffer, std::size_t size) {
    if (!file_) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, text_.size() - at_));
        std::memcpy(buffer, text_.data() + at_, n);
        at_ += n;
        return n;
    }
    std::size_t got = std::fread(buffer, 1, size, file_);
    at_ += got;
    if (at_ > bound_) {
        load_ = Load::kTooLarge;
        return ByteLineSource::kReadFailed;
    }
    if (got == 0 && std::ferror(file_)) {
        load_ = Load::kReadError;
        return ByteLineSource::kReadFailed;
    }
    return got;
}

// A new pass from the log's first byte; lines longer than `longest` come
// out cut.
void HashLog::start_pass(std::size_t longest, LineEnds ends) {
    reader_.reset();
    at_ = 0;
    if (file_) {
        std::clearerr(file_);
        if (std::fseek(file_, 0, SEEK_SET) != 0) load_ = Load::kReadError;
    }
    lines_ = std::make_unique<ByteLineSource>(
        [this](char* buffer, std::size_t size) { return load_ == Load::kTooLarge ? 0 : read_bytes(buffer, size); },
        longest, ends);
    numbered_pass_ = false;
    lines_read_ = 0;
    line_number_ = 0;
}

// The first pass: who wrote the log, and for the kinds not read by line
// number, how many windows (or files) and which digests it holds. Lines
// longer than any record are no record, so they need not be kept whole.
void HashLog::summarise() {
    start_pass(kLongestRecordLine + 1, LineEnds::kLfOrCr);
    reader_ = std::make_unique<HashLogReader>(*lines_);
    summary_.kind = reader_->kind();
    if (!reader_->recognised() && load_ == Load::kWhole) load_ = Load::kNotALog;
    const LogKindRow& kind = log_kind(summary_.kind);
    if (kind.check == LogCheck::kByFileName) {
        // A file named on two lines (two digests of it) is one file.
        DistinctNames names;
        ListedFile file;
        while (reader_->next_named_file(file)) names.add(folded_base_name(file.name));
        summary_.files = names.count();
    }
    if (kind.check != LogCheck::kByLineNumber) {
        Window window;
        while (reader_->next_window(window)) {
            ++summary_.windows;
            summary_.furthest_end = std::max(summary_.furthest_end, window.end.most);
        }
        reader_->read_to_end();
        summary_.layout = reader_->layout();
        for (std::size_t a = 0; a < kHashAlgorithmCount; ++a) {
            if (reader_->gives(static_cast<HashAlgorithm>(a))) summary_.algorithms |= 1u << a;
            if (!reader_->totals()[a].hash.empty()) summary_.total_algorithms |= 1u << a;
        }
        summary_.totals = summary_.total_algorithms != 0;
    } else {
        reader_->read_to_end();
    }
    summary_.encoding = lines_->encoding();
    summary_.undecodable_lines = lines_->undecodable_lines();
    summary_.first_undecodable_line = lines_->first_undecodable_line();
    reader_.reset();
    lines_.reset();
}

bool HashLog::read_line(std::int64_t k, std::string& line) {
    if (k < 1 || load_ == Load::kTooLarge) return false;
    if (numbered_pass_ && k == line_number_) {
        line = line_;
        return true;
    }
    if (!numbered_pass_ || k <= lines_read_) {
        // Line k is the k-th run of bytes before an LF, as a text-mode
        // read takes them; a lone CR stays in its line.
        start_pass(kLongestLine, LineEnds::kLf);
        reader_ = std::make_unique<HashLogReader>(*lines_, LogKind::kNumberedPipe);
        numbered_pass_ = true;
    }
    std::string_view next;
    while (lines_read_ < k) {
        if (!reader_->next_line(next)) return false;
        ++lines_read_;
    }
    line_.assign(next);
    line_number_ = k;
    line_cut_ = lines_->last_line_cut();
    line = line_;
    return true;
}

HashLogReader& HashLog::read_again() {
    start_pass(kLongestRecordLine + 1, LineEnds::kLfOrCr);
    reader_ = std::make_unique<HashLogReader>(*lines_, summary_.kind, summary_.layout);
    return *reader_;
}
