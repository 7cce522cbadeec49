#include "jobs/report.h"

#include <cinttypes>
#include <cstdio>

#include "jobs/escaped_name.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t kNameColumn = 30;  // merge-mode names are padded to this width

// "1000 bytes at open, 500 at the end, 500 read"
std::string sizes_text(const SizeChange& change) {
    return std::to_string(change.at_open) + " bytes at open, " + std::to_string(change.at_end) + " at the end, " +
           std::to_string(change.read) + " read";
}

void say_size_change(RunOutput& out, const std::string& path, const SizeChange& change) {
    std::fprintf(out.status, "\n%s: CHANGED WHILE READ: %s\n", escaped_name(path).c_str(),
                 sizes_text(change).c_str());
}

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
    if (!platform::write_at_once(out.report, text)) out.report_failed = true;
}

std::string segment_note(const std::string& path, const std::string& what) {
    std::string shown = escaped_name(path);
    return "\n" + shown + ": " + what + "\n";
}

void report_no_match(RunOutput& out, const std::string& pattern) {
    std::fprintf(out.status, "\nNo file matches %s\n", escaped_name(pattern).c_str());
}

void report_unopened_file(RunOutput& out, const std::string& path) {
    std::string shown = escaped_name(path);
    std::fprintf(out.status, "\nCan't open %s\n", shown.c_str());
    write_report(out, "\n File: " + shown + "\n Can't open this file: not hashed\n");
}

std::string read_error_note(const std::string& path, std::uint64_t offset, RunOutput& out) {
    std::fprintf(out.status, "\nRead error in %s at byte %" PRIu64 "\n", escaped_name(path).c_str(), offset);
    return " Read error at byte " + std::to_string(offset) + ": the digests cover only the bytes before it\n";
}

std::string size_change_note(const std::string& path, const SizeChange& change, RunOutput& out) {
    say_size_change(out, path, change);
    return " CHANGED WHILE READ: " + sizes_text(change) + "; the digests cover the bytes read\n";
}

void report_unopened_segment(RunOutput& out, const std::string& path) {
    std::fprintf(out.status, "\nCan't open %s\n", escaped_name(path).c_str());
    write_report(out, segment_note(path, "CAN'T OPEN"));
}

void report_segment_read_error(RunOutput& out, const std::string& path, std::uint64_t offset) {
    std::fprintf(out.status, "\nRead error in %s at byte %" PRIu64 "\n", escaped_name(path).c_str(), offset);
    write_report(out, segment_note(path, "READ ERROR at byte " + std::to_string(offset)));
}

void report_segment_size_change(RunOutput& out, const std::string& path, const SizeChange& change) {
    say_size_change(out, path, change);
    write_report(out, segment_note(path, "CHANGED WHILE READ: " + sizes_text(change)));
}
