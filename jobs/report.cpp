#include "jobs/report.h"

#include <cinttypes>
#include <cstdio>

namespace {

constexpr std::size_t kNameColumn = 30;  // merge-mode names are padded to this width

// A SHA-2 line: "\n SHA2_256" + gap + digits; the long digests go over two
// lines, the second indented by 12.
std::string sha2_line(const char* label, const std::string& gap, const std::string& digits, bool split) {
    std::string line = std::string("\n ") + label + gap;
    if (!split) return line + digits;
    std::size_t half = digits.size() / 2;
    return line + digits.substr(0, half) + "\n" + std::string(PadSpaces, 12) + digits.substr(half);
}

}  // namespace

DigestLabels file_labels() { return {" MD5        ", "\n", " SHA        ", "   "}; }

DigestLabels fill_labels() { return {" MD5:       ", "", "\n SHA:       ", "   "}; }

DigestLabels final_labels() {
    return {merge_column("FINAL MD5"), "\n", merge_column("FINAL SHA"), "        "};
}

std::string merge_column(std::string_view name) {
    std::size_t pad = name.size() <= kNameColumn ? kNameColumn - name.size() : sizeof PadSpaces - 1;
    return std::string(name) + std::string(PadSpaces, pad) + " |  ";
}

std::string digest_block(const DigestTexts& digests, const DigestLabels& labels) {
    std::string block;
    if (!digests.crc.empty()) block += "\n CRC:       " + digests.crc + "\n";
    block += labels.md5 + digests.md5 + labels.after_md5;
    block += labels.sha1 + digests.sha1;
    if (!digests.sha256.empty()) block += sha2_line("SHA2_256", labels.sha2_gap, digests.sha256, false);
    if (!digests.sha384.empty()) block += sha2_line("SHA2_384", labels.sha2_gap, digests.sha384, true);
    if (!digests.sha512.empty()) block += sha2_line("SHA2_512", labels.sha2_gap, digests.sha512, true);
    return block + "\n";
}

void write_report(RunOutput& out, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out.report);
    std::fflush(out.report);
}

void report_no_match(RunOutput& out, const std::string& pattern) {
    std::fprintf(out.status, "\nNo file matches %s\n", pattern.c_str());
}

void report_unopened_file(RunOutput& out, const std::string& path) {
    std::fprintf(out.status, "\nCan't open %s\n", path.c_str());
    write_report(out, "\n File: " + path + "\n Can't open this file: not hashed\n");
}

std::string read_error_note(const std::string& path, std::uint64_t offset, RunOutput& out) {
    std::fprintf(out.status, "\nRead error in %s at byte %" PRIu64 "\n", path.c_str(), offset);
    return " Read error at byte " + std::to_string(offset) + ": the digests cover only the bytes before it\n";
}

void report_unopened_segment(RunOutput& out, const std::string& path) {
    std::fprintf(out.status, "\nCan't open %s\n", path.c_str());
    write_report(out, "\n" + path + ": CAN'T OPEN\n");
}

void report_segment_read_error(RunOutput& out, const std::string& path, std::uint64_t offset) {
    std::fprintf(out.status, "\nRead error in %s at byte %" PRIu64 "\n", path.c_str(), offset);
    write_report(out, "\n" + path + ": READ ERROR at byte " + std::to_string(offset) + "\n");
}
