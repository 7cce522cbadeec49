// Expected report text, built from reference digests of another implementation.
#pragma once

#include <string>
#include <vector>

#include "tests/support/captured_text.h"
#include "tests/support/reference.h"

struct Selection {
    bool crc = false;
    bool sha256 = false;
    bool sha384 = false;
    bool sha512 = false;
};

inline const Selection kAllDigests{true, true, true, true};

inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

// The SHA-2 lines; `gap` follows the label (3 blanks in per-file and fill
// reports, 8 in the final block of a merge).
inline std::string sha2_lines(const ReferenceDigests& d, const Selection& s, const std::string& gap) {
    std::string text;
    if (s.sha256) text += "\n SHA2_256" + gap + d.sha256;
    if (s.sha384) text += "\n SHA2_384" + gap + d.sha384.substr(0, 48) + "\n" + blanks(12) + d.sha384.substr(48);
    if (s.sha512) text += "\n SHA2_512" + gap + d.sha512.substr(0, 64) + "\n" + blanks(12) + d.sha512.substr(64);
    return text;
}

inline std::string crc_line(const ReferenceDigests& d, const Selection& s) {
    return s.crc ? "\n CRC:       " + d.crc32 + "\n" : "";
}

inline std::string file_block(const std::string& shown, const ReferenceDigests& d, const Selection& s) {
    return "\n File: " + shown + "\n" + crc_line(d, s) + " MD5        " + d.md5 + "\n SHA        " + d.sha1 +
           sha2_lines(d, s, "   ") + "\n";
}

inline std::string fill_block(const ReferenceDigests& d, const Selection& s) {
    return crc_line(d, s) + " MD5:       " + d.md5 + "\n SHA:       " + d.sha1 + sha2_lines(d, s, "   ") + "\n";
}

inline std::string final_block(const ReferenceDigests& d, const Selection& s) {
    return crc_line(d, s) + "FINAL MD5" + blanks(21) + " |  " + d.md5 + "\nFINAL SHA" + blanks(21) + " |  " +
           d.sha1 + sha2_lines(d, s, "        ") + "\n";
}

inline std::vector<std::string> selection_args(const Selection& s) {
    std::vector<std::string> args;
    if (s.crc) args.push_back("-C");
    if (s.sha256) args.push_back("-256");
    if (s.sha384) args.push_back("-384");
    if (s.sha512) args.push_back("-512");
    return args;
}

