// What the command line asks of one run. The parser fills a RunSettings and
// the entry point hands it, unchanged from then on, to the mode it runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "digest/algorithms.h"
#include "stream/digest_run.h"

class DfxmlDocument;

struct RunSettings {
    // switches
    std::uint32_t sha2_select = 0;  // the sha2_bit() of each SHA-2 digest asked for, any mix
    std::int32_t header_on = 0;
    std::int32_t crc_on = 0;
    std::int32_t recovery_on = 0;
    // fill request
    std::int32_t fill_value = 0;
    std::int64_t fill_sectors = 0;
    std::int64_t fill_bytes = 0;
    // modes, names and the hash log
    std::int32_t per_file_on = 0;
    std::int32_t merge_on = 0;
    std::int32_t verify_on = 0;      // -v named a hash log (the mode gets it, opened, apart)
    std::string pattern_path;        // full path; may hold wildcards in its last component
    std::string verify_path;         // full path of the hash log
    std::string verify_failure;      // why the hash log could not be opened, in the system's words
    std::string recovery_name;       // exactly as typed
    std::string output_path;         // full path of the report file; "" for standard output
    std::string dfxml_path;          // full path of the DFXML document; "" for none
};

// Where a run writes: results to the report (standard output or the report
// file), progress and failures to the status stream (standard error).
struct RunOutput {
    std::FILE* report = stdout;
    std::FILE* status = stderr;
    bool report_failed = false;  // some text did not reach the report
    // The column a terminal's cursor may have been left in by what the run
    // wrote before its mode began (a note that ends without a line end);
    // live progress on the cursor's row starts no further left.
    std::size_t cursor_column = 0;
    // Whether the user interrupted the run (Ctrl+C): a mode then stops
    // between two chunks, and its report keeps only whole lines. Unset: never.
    std::function<bool()> interrupt_query {};
    // Where the mode puts the names, sizes and digests of what it hashed
    // for the DFXML document; null when --dfxml named none.
    DfxmlDocument* dfxml = nullptr;
    bool interrupted() const { return interrupt_query && interrupt_query(); }
};

// The digests the settings ask for; `segments` in merge mode.
inline DigestChoice digest_choice(const RunSettings& settings, bool segments) {
    return DigestChoice{settings.crc_on != 0, settings.sha2_select, segments};
}
