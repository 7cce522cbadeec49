// Windows' `certutil -hashfile F ALG`: a line that names the file, the
// digest on the next line, and a line that says the command completed:
//   MD5 hash of image.001:
//   4b59ba9c089cdda49c20c1947a8b010b
//   CertUtil: -hashfile command completed successfully.
// Older Windows writes "MD5 hash of file image.001:" and the digest in
// bytes parted by blanks ("4b 59 ba ..."). Examiners keep one such output
// per file, one after the other in one file.
#include <string>

#include "verify/log_format.h"
#include "verify/log_text.h"

namespace {

// "MD5 hash of image.001:" or "MD5 hash of file image.001:".
bool read_head(std::string_view text, HashAlgorithm& algorithm, std::string_view& name) {
    std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos || !text.ends_with(':')) return false;
    auto named = algorithm_of_label(text.substr(0, blank));
    std::string_view rest = text.substr(blank + 1, text.size() - blank - 2);
    if (!named || !starts_with_ignoring_case(rest, "hash of ")) return false;
    rest.remove_prefix(8);
    if (starts_with_ignoring_case(rest, "file ")) rest.remove_prefix(5);
    if (rest.empty()) return false;
    algorithm = *named;
    name = rest;
    return true;
}

class CertutilFormat : public LogFormat {
public:
    LineFacts read(std::string_view line) override {
        LineFacts facts;
        std::string_view text = trim(line);
        HashAlgorithm algorithm;
        std::string_view name;
        if (read_head(text, algorithm, name)) {
            algorithm_ = algorithm;
            name_.assign(name);
            waiting_ = true;
            return facts;
        }
        if (text.empty() || starts_with_ignoring_case(text, "CertUtil:")) {
            waiting_ = false;
            return facts;
        }
        if (waiting_) {
            waiting_ = false;
            // The digest, its bytes parted by blanks on older Windows.
            hash_.clear();
            for (char c : text) {
                if (c != ' ') hash_ += c;
            }
            if (is_digest_of(hash_, algorithm_)) {
                facts.says = LineFacts::Says::kNamedFile;
                facts.algorithm = algorithm_;
                facts.hash = hash_;
                facts.name = name_;
                return facts;
            }
        }
        facts.says = LineFacts::Says::kUnknown;
        return facts;
    }

private:
    bool waiting_ = false;  // the line before named a file
    HashAlgorithm algorithm_ = HashAlgorithm::kMd5;
    std::string name_;
    std::string hash_;
};

}  // namespace

bool looks_certutil(std::string_view line) {
    HashAlgorithm algorithm;
    std::string_view name;
    std::string_view text = trim(line);
    return read_head(text, algorithm, name) || starts_with_ignoring_case(text, "CertUtil: -hashfile");
}

std::unique_ptr<LogFormat> make_certutil_format() { return std::make_unique<CertutilFormat>(); }
