// What the Win32 files of the platform layer share: the program keeps names
// in UTF-8 and the system takes them in UTF-16, in the \\?\ form; disk
// devices are measured through the system; and the system's reasons for a
// failure come in the few words a report line has room for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <windows.h>

namespace platform::win32 {

// UTF-16 of UTF-8 text (an invalid byte becomes U+FFFD), and back.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

// `text` read in `code_page` (CP_UTF8, CP_ACP, CP_OEMCP) as UTF-8; nullopt
// when it is not valid text in that code page.
std::optional<std::string> utf8_from_code_page(std::string_view text, UINT code_page);

// Whether `path` is already in one of the system's own forms that take the
// path exactly as written: \\?\... or \\.\... (with either slash).
bool is_verbatim_form(const std::string& path);

// Whether `name` (a last component) is one of the DOS device names, which
// the system takes for the device in any folder and with any extension:
// CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$ (nul.001 is NUL).
bool is_dos_device_name(const std::string& name);
// The last component of a path: its name and extension.
std::string last_component(const std::string& path);

// The name to hand the system for one of our files: a full path in the
// \\?\ form (\\?\C:\..., \\?\UNC\server\...), which has no length limit,
// keeps trailing dots and blanks, and takes nul.001 as a file and not as the
// device. A name already in a verbatim form goes as it is.
std::wstring system_path(const std::string& path);

// A disk device's length (nullopt when the system cannot tell), and the
// size of its sectors, which every read must be a multiple of.
std::optional<std::uint64_t> device_length(HANDLE handle);
std::uint32_t device_sector_size(HANDLE handle);

// The system's reason for `error`, in a few words: "file not found",
// "in use by another process"; FormatMessage's own text for the others.
// `device` adds the advice that reading a disk needs an administrator.
std::string reason_text(DWORD error, bool device = false);

}  // namespace platform::win32
