#include "verify/log_kinds.h"

#include <array>
#include <cstddef>

#include "verify/log_format.h"

// Each kind's recogniser and reader, defined in its read_<tool>.cpp.
bool looks_numbered_pipe(std::string_view line);
bool looks_pipe(std::string_view line);
std::unique_ptr<LogFormat> make_pipe_format();
bool looks_dcfldd(std::string_view line);
std::unique_ptr<LogFormat> make_dcfldd_format();
bool looks_dc3dd(std::string_view line);
std::unique_ptr<LogFormat> make_dc3dd_format();
bool looks_ftk_imager(std::string_view line);
std::unique_ptr<LogFormat> make_ftk_imager_format();
bool looks_guymager(std::string_view line);
std::unique_ptr<LogFormat> make_guymager_format();
bool looks_libewf(std::string_view line);
std::unique_ptr<LogFormat> make_libewf_format();
bool looks_checksum_list(std::string_view line);
std::unique_ptr<LogFormat> make_checksum_list_format();
bool looks_certutil(std::string_view line);
std::unique_ptr<LogFormat> make_certutil_format();
bool looks_get_file_hash(std::string_view line);
std::unique_ptr<LogFormat> make_get_file_hash_format();
bool looks_total_line(std::string_view line);
std::unique_ptr<LogFormat> make_total_line_format();
bool looks_hashdeep(std::string_view line);
std::unique_ptr<LogFormat> make_hashdeep_format();

namespace {

using enum LogCheck;

// In the order of LogKind. A line that two kinds would take goes to the
// one that comes first.
constexpr std::array kRows = {
    LogKindRow{LogKind::kNumberedPipe, "numbered pipe", looks_numbered_pipe, nullptr, kByLineNumber, false, ""},
    LogKindRow{LogKind::kPipe, "pipe", looks_pipe, make_pipe_format, kByWindows, false, "window"},
    LogKindRow{LogKind::kDcfldd, "dcfldd", looks_dcfldd, make_dcfldd_format, kByWindows, false, "window"},
    LogKindRow{LogKind::kDc3dd, "dc3dd", looks_dc3dd, make_dc3dd_format, kByWindows, false, "piece"},
    LogKindRow{LogKind::kFtkImager, "FTK Imager", looks_ftk_imager, make_ftk_imager_format, kTotalsOnly, true,
               "window"},
    LogKindRow{LogKind::kGuymager, "Guymager", looks_guymager, make_guymager_format, kTotalsOnly, false,
               "window"},
    LogKindRow{LogKind::kLibewf, "libewf", looks_libewf, make_libewf_format, kTotalsOnly, false, "window"},
    LogKindRow{LogKind::kChecksumList, "checksum list", looks_checksum_list, make_checksum_list_format,
               kByFileName, true, "window"},
    LogKindRow{LogKind::kCertutil, "certutil", looks_certutil, make_certutil_format, kByFileName, true, "window"},
    LogKindRow{LogKind::kGetFileHash, "Get-FileHash", looks_get_file_hash, make_get_file_hash_format, kByFileName,
               true, "window"},
    LogKindRow{LogKind::kHashdeep, "hashdeep", looks_hashdeep, make_hashdeep_format, kByFileName, true, "window"},
    // Last: a line any other kind takes is that kind's.
    LogKindRow{LogKind::kTotalLine, "total lines", looks_total_line, make_total_line_format, kTotalsOnly, false,
               "window"},
};

constexpr bool rows_in_kind_order() {
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (static_cast<std::size_t>(kRows[i].kind) != i) return false;
    }
    return true;
}
static_assert(rows_in_kind_order(), "one row per LogKind, in its order");

}  // namespace

std::span<const LogKindRow> log_kinds() { return kRows; }

const LogKindRow& log_kind(LogKind kind) { return kRows[static_cast<std::size_t>(kind)]; }
