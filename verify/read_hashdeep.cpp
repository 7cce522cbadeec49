// hashdeep's lists, as `hashdeep -c md5,sha256 files > list` writes them:
//   %%%% HASHDEEP-1.0
//   %%%% size,md5,sha256,filename
//   ## Invoked from: /case/export
//   ## $ hashdeep -c md5,sha256 ...
//   ##
//   70000,39fd...,e4a6...,/case/export/f1.bin
// The second header line gives the columns of every file line: its size,
// one digest per algorithm in the order asked for, and the name, which
// takes the rest of the line (it may hold commas). Each file line vouches
// for its file once per algorithm the program computes; digests of others
// (tiger, whirlpool) are passed over.
#include <optional>
#include <string>
#include <vector>

#include "verify/log_format.h"
#include "verify/log_text.h"

namespace {

constexpr std::string_view kHeader = "%%%% HASHDEEP-1.0";
constexpr std::string_view kColumnsLine = "%%%% ";

class HashdeepFormat : public LogFormat {
public:
    LineFacts read(std::string_view line) override {
        LineFacts facts;
        std::string_view text = trim(line);
        pending_.clear();
        next_ = 0;
        if (text.empty() || text.starts_with("##") || text == kHeader) return facts;
        if (text.starts_with(kColumnsLine)) {
            read_columns(text.substr(kColumnsLine.size()));
            return facts;
        }
        if (!read_file_line(line)) {
            facts.says = LineFacts::Says::kUnknown;
            return facts;
        }
        read_more(facts);
        return facts;
    }

    // The line's other digests, one at a time.
    bool read_more(LineFacts& facts) override {
        if (next_ >= pending_.size()) return false;
        facts = LineFacts{};
        facts.says = LineFacts::Says::kNamedFile;
        facts.algorithm = pending_[next_].algorithm;
        facts.hash = pending_[next_].hash;
        facts.name = name_;
        ++next_;
        return true;
    }

private:
    struct Column {
        std::optional<HashAlgorithm> algorithm;  // none: the size, or a digest the program does not compute
    };
    struct Digest {
        HashAlgorithm algorithm;
        std::string_view hash;
    };

    // "size,md5,sha256,filename"
    void read_columns(std::string_view text) {
        columns_.clear();
        while (!text.empty()) {
            std::size_t comma = text.find(',');
            std::string_view label = trim(text.substr(0, comma));
            if (label == "filename") break;
            columns_.push_back(Column{label == "size" ? std::nullopt : algorithm_of_label(label)});
            text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        }
    }

    bool read_file_line(std::string_view line) {
        if (columns_.empty()) return false;
        std::string_view rest = line;
        while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
        for (const Column& column : columns_) {
            std::size_t comma = rest.find(',');
            if (comma == std::string_view::npos) return false;
            std::string_view field = rest.substr(0, comma);
            rest.remove_prefix(comma + 1);
            if (!column.algorithm) continue;
            if (!is_digest_of(field, *column.algorithm)) return false;
            pending_.push_back(Digest{*column.algorithm, field});
        }
        if (rest.empty() || pending_.empty()) {
            pending_.clear();
            return false;
        }
        name_ = rest;
        return true;
    }

    std::vector<Column> columns_;
    std::vector<Digest> pending_;  // of the line read last
    std::size_t next_ = 0;
    std::string_view name_;
};

}  // namespace

bool looks_hashdeep(std::string_view line) { return trim(line) == kHeader; }

std::unique_ptr<LogFormat> make_hashdeep_format() { return std::make_unique<HashdeepFormat>(); }
