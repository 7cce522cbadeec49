// FTK Imager's log beside the first segment (image.001.txt): a banner
// ("Created By AccessData(R) FTK(R) Imager 4.x", the sign in Windows-1252 or
// UTF-8), case fields, the source's geometry ("Bytes per Sector: 512",
// "Sector count:    N"), the whole image's digests under [Computed Hashes]
// (" MD5 checksum:    hash"), " Segment list:" with one full Windows path per
// line, and "Image Verification Results:" repeating the digests with
// " : verified". No digest per segment.
#include "verify/log_format.h"
#include "verify/log_text.h"

namespace {

// " MD5 checksum:    hash", with " : verified" after it in the
// verification results.
bool read_checksum(std::string_view text, LineFacts& facts) {
    LineScanner s(text);
    std::string_view label, hash;
    if (!s.up_to(" checksum:", label) || !s.literal(" checksum:")) return false;
    s.skip_blanks();
    if (!s.hex(hash)) return false;
    s.skip_blanks();
    if (!s.at_end() && !s.literal(":")) return false;
    auto algorithm = algorithm_of_label(trim(label));
    if (!algorithm || !is_digest_of(hash, *algorithm)) return false;
    say_total(facts, *algorithm, hash);
    return true;
}

// "Key: 10,243", the key in any letter case.
bool read_count(std::string_view text, std::string_view key, std::uint64_t& value) {
    if (!starts_with_ignoring_case(text, key)) return false;
    LineScanner s(text.substr(key.size()));
    s.skip_blanks();
    return s.grouped_number(value) && s.at_end();
}

class FtkImagerFormat : public LogFormat {
public:
    LineFacts read(std::string_view line) override {
        LineFacts facts;
        std::string_view text = trim(line);
        if (in_segment_list_) {
            // The list runs over the indented lines after its heading.
            if (!text.empty() && (line.front() == ' ' || line.front() == '\t')) {
                facts.says = LineFacts::Says::kNamedFile;
                facts.name = text;
                return facts;
            }
            in_segment_list_ = false;
        }
        if (starts_with_ignoring_case(text, "Segment list:")) {
            in_segment_list_ = true;
            return facts;
        }
        if (read_checksum(text, facts)) return facts;
        if (read_count(text, "Sector count:", sectors_) || read_count(text, "Bytes per Sector:", sector_size_)) {
            stated_length(facts);
        }
        return facts;
    }

private:
    void stated_length(LineFacts& facts) const {
        if (sectors_ == 0 || sector_size_ == 0 || sectors_ > ~std::uint64_t{0} / sector_size_) return;
        facts.says = LineFacts::Says::kLength;
        facts.length = sectors_ * sector_size_;
    }

    bool in_segment_list_ = false;
    std::uint64_t sectors_ = 0;
    std::uint64_t sector_size_ = 0;
};

}  // namespace

bool looks_ftk_imager(std::string_view line) {
    std::string_view text = trim(line);
    LineFacts facts;
    return starts_with_ignoring_case(text, "Created By AccessData") || text == "[Computed Hashes]" ||
           read_checksum(text, facts);
}

std::unique_ptr<LogFormat> make_ftk_imager_format() { return std::make_unique<FtkImagerFormat>(); }
