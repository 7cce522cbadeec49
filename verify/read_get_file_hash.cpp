// PowerShell's Get-FileHash, in the three layouts examiners keep:
//   the table   "Algorithm       Hash            Path"
//               "---------       ----            ----"
//               "MD5             4B59BA9C...     C:\case\image.001"
//   the list    "Algorithm : MD5", "Hash      : 4B59...", "Path      : C:\..."
//               (Format-List), one block per file
//   CSV         "#TYPE Microsoft.PowerShell.Commands.FileHashInfo" (PowerShell 5),
//               "\"Algorithm\",\"Hash\",\"Path\"", then one quoted row per file
//               (Export-Csv), the columns in the order the header gives
// PowerShell 5 writes redirected output and Export-Csv in UTF-16; the
// decoder below the lines has turned it into UTF-8.
#include <array>
#include <string>
#include <vector>

#include "verify/log_format.h"
#include "verify/log_text.h"

namespace {

bool all_dashes(std::string_view word) { return !word.empty() && word.find_first_not_of('-') == word.npos; }

// "Algorithm  Hash  Path" and its underline.
bool is_table_head(std::string_view text) {
    LineScanner s(text);
    if (s.literal("Algorithm")) {
        s.skip_blanks();
        if (!s.literal("Hash")) return false;
        s.skip_blanks();
        return s.literal("Path") && s.at_end();
    }
    return all_dashes(text.substr(0, text.find(' ')));
}

// "MD5   HASH   path".
bool read_table_row(std::string_view text, LineFacts& facts) {
    std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return false;
    auto algorithm = algorithm_of_label(text.substr(0, blank));
    std::string_view rest = trim(text.substr(blank));
    std::size_t after_hash = rest.find(' ');
    if (!algorithm || after_hash == std::string_view::npos) return false;
    std::string_view hash = rest.substr(0, after_hash);
    std::string_view path = trim(rest.substr(after_hash));
    if (!is_digest_of(hash, *algorithm) || path.empty()) return false;
    facts.says = LineFacts::Says::kNamedFile;
    facts.algorithm = *algorithm;
    facts.hash = hash;
    facts.name = path;
    return true;
}

// The fields of a CSV row, quoted or not, "" standing for a quote inside.
bool split_csv(std::string_view text, std::vector<std::string>& fields) {
    fields.clear();
    std::size_t i = 0;
    for (;;) {
        std::string field;
        if (i < text.size() && text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= text.size()) return false;
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            while (i < text.size() && text[i] != ',') field += text[i++];
        }
        fields.push_back(std::move(field));
        if (i >= text.size()) return true;
        if (text[i] != ',') return false;
        ++i;
    }
}

class GetFileHashFormat : public LogFormat {
public:
    LineFacts read(std::string_view line) override {
        LineFacts facts;
        std::string_view text = trim(line);
        if (text.empty() || text.starts_with("#TYPE ") || is_table_head(text)) return facts;
        if (text.starts_with('"')) return read_csv(text);
        if (read_list_field(text, facts) || read_table_row(text, facts)) return facts;
        facts.says = LineFacts::Says::kUnknown;
        return facts;
    }

private:
    enum Column { kAlgorithm, kHash, kPath };

    LineFacts read_csv(std::string_view text) {
        LineFacts facts;
        if (!split_csv(text, fields_)) {
            facts.says = LineFacts::Says::kUnknown;
            return facts;
        }
        if (read_csv_head()) return facts;
        if (!columns_known_ || fields_.size() <= std::max({columns_[0], columns_[1], columns_[2]})) {
            facts.says = LineFacts::Says::kUnknown;
            return facts;
        }
        auto algorithm = algorithm_of_label(fields_[columns_[kAlgorithm]]);
        path_ = fields_[columns_[kPath]];
        hash_ = fields_[columns_[kHash]];
        if (!algorithm || !is_digest_of(hash_, *algorithm) || path_.empty()) {
            facts.says = LineFacts::Says::kUnknown;
            return facts;
        }
        facts.says = LineFacts::Says::kNamedFile;
        facts.algorithm = *algorithm;
        facts.hash = hash_;
        facts.name = path_;
        return facts;
    }

    // "Algorithm","Hash","Path" in any order.
    bool read_csv_head() {
        std::array<bool, 3> seen{};
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            for (std::size_t c = 0; c < 3; ++c) {
                static constexpr const char* kNames[] = {"Algorithm", "Hash", "Path"};
                if (fields_[i] == kNames[c]) {
                    columns_[c] = i;
                    seen[c] = true;
                }
            }
        }
        if (!(seen[0] && seen[1] && seen[2])) return false;
        columns_known_ = true;
        return true;
    }

    // "Algorithm : MD5", "Hash : ...", "Path : ...": the file is named last.
    bool read_list_field(std::string_view text, LineFacts& facts) {
        std::size_t colon = text.find(':');
        if (colon == std::string_view::npos) return false;
        std::string_view key = trim(text.substr(0, colon));
        std::string_view value = trim(text.substr(colon + 1));
        if (key == "Algorithm") {
            algorithm_ = algorithm_of_label(value);
            hash_.clear();
            return true;
        }
        if (key == "Hash") {
            hash_.assign(value);
            return true;
        }
        if (key != "Path") return false;
        if (algorithm_ && is_digest_of(hash_, *algorithm_) && !value.empty()) {
            path_.assign(value);
            given_hash_.swap(hash_);
            facts.says = LineFacts::Says::kNamedFile;
            facts.algorithm = *algorithm_;
            facts.hash = given_hash_;
            facts.name = path_;
        } else {
            facts.says = LineFacts::Says::kUnknown;
        }
        algorithm_.reset();
        hash_.clear();
        return true;
    }

    std::vector<std::string> fields_;
    std::array<std::size_t, 3> columns_{0, 1, 2};
    bool columns_known_ = false;
    std::optional<HashAlgorithm> algorithm_;
    std::string hash_;
    std::string given_hash_;  // the hash handed out with the last file
    std::string path_;
};

// A CSV head of exactly the three columns, in any order.
bool is_csv_head(std::string_view text) {
    std::vector<std::string> fields;
    if (!text.starts_with('"') || !split_csv(text, fields) || fields.size() != 3) return false;
    unsigned seen = 0;
    for (const std::string& field : fields) {
        if (field == "Algorithm") seen |= 1u;
        if (field == "Hash") seen |= 2u;
        if (field == "Path") seen |= 4u;
    }
    return seen == 7u;
}

}  // namespace

bool looks_get_file_hash(std::string_view line) {
    std::string_view text = trim(line);
    if (text == "#TYPE Microsoft.PowerShell.Commands.FileHashInfo") return true;
    LineScanner s(text);
    if (s.literal("Algorithm")) {
        s.skip_blanks();
        if (s.literal(":")) return algorithm_of_label(trim(s.rest())).has_value();
        if (s.literal("Hash")) return true;  // the table's head
    }
    return is_csv_head(text);
}

std::unique_ptr<LogFormat> make_get_file_hash_format() { return std::make_unique<GetFileHashFormat>(); }
