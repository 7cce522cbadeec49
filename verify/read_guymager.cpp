// Guymager's .info file: aligned "key : value" lines, among them the whole
// image's digests ("MD5 hash                   : hash", "--" where it was not
// computed) and their repetitions after verification ("MD5 hash verified
// source", "MD5 hash verified image"), and "Hash calculation : MD5 and
// SHA-256". No digest per segment.
//
// The total is the image's digest: the acquisition's and the image
// verification's. The source verification read the device again, which
// says nothing about the image: a source that gave other bytes the second
// time does not make the image's total doubtful.
#include "verify/log_format.h"
#include "verify/log_text.h"

namespace {

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

bool split_key_value(std::string_view text, KeyValue& out) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    out.key = trim(text.substr(0, colon));
    out.value = trim(text.substr(colon + 1));
    return true;
}

// "MD5 hash", "SHA256 hash verified source", ...: the algorithm of a digest
// key, and whether its value is the image's digest.
bool digest_key(std::string_view key, HashAlgorithm& algorithm, bool& of_image) {
    std::size_t blank = key.find(' ');
    if (blank == std::string_view::npos) return false;
    auto named = algorithm_of_label(key.substr(0, blank));
    std::string_view rest = key.substr(blank + 1);
    of_image = equal_ignoring_case(rest, "hash") || equal_ignoring_case(rest, "hash verified image");
    if (!named || !(of_image || equal_ignoring_case(rest, "hash verified source"))) return false;
    algorithm = *named;
    return true;
}

class GuymagerFormat : public LogFormat {
public:
    LineFacts read(std::string_view line) override {
        LineFacts facts;
        KeyValue kv;
        HashAlgorithm algorithm;
        bool of_image = false;
        if (split_key_value(trim(line), kv) && digest_key(kv.key, algorithm, of_image) && of_image &&
            is_digest_of(kv.value, algorithm)) {
            say_total(facts, algorithm, kv.value);
        }
        return facts;
    }
};

}  // namespace

bool looks_guymager(std::string_view line) {
    std::string_view text = trim(line);
    KeyValue kv;
    HashAlgorithm algorithm;
    bool of_image = false;
    if (starts_with_ignoring_case(text, "GUYMAGER")) return true;
    if (!split_key_value(text, kv)) return false;
    return equal_ignoring_case(kv.key, "Hash calculation") ||
           (digest_key(kv.key, algorithm, of_image) && (kv.value == "--" || is_digest_of(kv.value, algorithm)));
}

std::unique_ptr<LogFormat> make_guymager_format() { return std::make_unique<GuymagerFormat>(); }
