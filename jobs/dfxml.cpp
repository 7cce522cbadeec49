#include "jobs/dfxml.h"

#include <utility>

#include "platform/platform.h"

namespace {

constexpr const char* kNamespace = "http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML";
constexpr const char* kSchemaVersion = "2.0.0-beta.0";

// Text for an element or an attribute value: the five characters XML
// reserves as references, and the control characters XML 1.0 cannot hold
// at all (a name may hold any byte but NUL and '/') as U+FFFD.
std::string xml_text(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                out += "\xEF\xBF\xBD";
            } else if (c == '\t' || c == '\n' || c == '\r') {
                out += "&#" + std::to_string(byte) + ";";  // kept as they are by any parser
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The schema's names of digests: CRC-32 has none, and is left out.
const char* dfxml_type(HashAlgorithm algorithm) {
    switch (algorithm) {
    case HashAlgorithm::kMd5: return "md5";
    case HashAlgorithm::kSha1: return "sha1";
    case HashAlgorithm::kSha256: return "sha256";
    case HashAlgorithm::kSha384: return "sha384";
    case HashAlgorithm::kSha512: return "sha512";
    case HashAlgorithm::kCrc32: return nullptr;
    }
    return nullptr;
}

std::string hashdigest(HashAlgorithm algorithm, const std::string& digest, const char* indent) {
    const char* type = dfxml_type(algorithm);
    if (!type || digest.empty()) return "";
    return std::string(indent) + "<hashdigest type=\"" + type + "\">" + lower(digest) + "</hashdigest>\n";
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    auto day_of_era = static_cast<unsigned>(days - era * 146097);
    unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    unsigned shifted_month = (5 * day_of_year + 2) / 153;
    day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
}

std::string two_digits(unsigned value) {
    return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

}  // namespace

std::string iso_utc_time(std::int64_t seconds) {
    std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    std::int64_t rest = seconds - days * 86400;
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civil_from_days(days, year, month, day);
    std::string year_text = std::to_string(year);
    while (year_text.size() < 4) year_text.insert(0, "0");
    auto in_day = static_cast<unsigned>(rest);
    return year_text + "-" + two_digits(month) + "-" + two_digits(day) + "T" + two_digits(in_day / 3600) + ":" +
           two_digits(in_day / 60 % 60) + ":" + two_digits(in_day % 60) + "Z";
}

DfxmlDocument::DfxmlDocument(std::string version, std::string command_line, std::int64_t start_seconds)
    : version_(std::move(version)), command_line_(std::move(command_line)), start_seconds_(start_seconds) {}

void DfxmlDocument::add_file(std::string name, std::uint64_t size, const DigestTexts& digests) {
    files_.push_back(FileObject{std::move(name), size, digests, {}});
}

void DfxmlDocument::add_byte_run(const DfxmlByteRun& run) {
    if (!files_.empty()) files_.back().runs.push_back(run);
}

std::string DfxmlDocument::text() const {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text += std::string("<dfxml xmlns=\"") + kNamespace + "\" version=\"" + kSchemaVersion + "\">\n";
    text += "  <metadata/>\n";
    text += "  <creator>\n";
    text += "    <program>segmatch</program>\n";
    text += "    <version>" + xml_text(version_) + "</version>\n";
    text += "    <execution_environment>\n";
    text += "      <command_line>" + xml_text(command_line_) + "</command_line>\n";
    text += "      <start_time>" + iso_utc_time(start_seconds_) + "</start_time>\n";
    text += "    </execution_environment>\n";
    text += "  </creator>\n";
    text += "  <source>\n";
    text += "    <image_filename>" + xml_text(source_) + "</image_filename>\n";
    text += "  </source>\n";
    for (const FileObject& file : files_) {
        text += "  <fileobject>\n";
        text += "    <filename>" + xml_text(file.name) + "</filename>\n";
        text += "    <filesize>" + std::to_string(file.size) + "</filesize>\n";
        if (!file.runs.empty()) {
            text += "    <byte_runs>\n";
            for (const DfxmlByteRun& run : file.runs) {
                text += "      <byte_run img_offset=\"" + std::to_string(run.offset) + "\" len=\"" +
                        std::to_string(run.length) + "\" type=\"" + (run.window ? "window" : "segment") + "\">\n";
                text += hashdigest(run.algorithm, run.digest, "        ");
                text += "      </byte_run>\n";
            }
            text += "    </byte_runs>\n";
        }
        for (const AlgorithmRow& row : kAlgorithmTable) text += hashdigest(row.algorithm, file.digests[row.algorithm], "    ");
        text += "  </fileobject>\n";
    }
    return text + "</dfxml>\n";
}

bool write_dfxml(const DfxmlDocument& document, const std::string& path, std::string& why) {
    // The null device takes nothing in place of itself.
    if (platform::file_kind(path) == platform::FileKind::kNullDevice) return true;
    return platform::write_file_whole(path, document.text(), &why);
}
