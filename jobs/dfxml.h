// The run's results as one Digital Forensics XML document, for programs
// that take digests in the field's interchange format rather than from the
// report's columns: who made it (the program, its version, the command
// line, the start time), what was read (the pattern), and one fileobject
// per file hashed with its size and its digests; in merge mode one for the
// whole image, whose byte runs are its segments and the hash log's windows
// checked. What the checks found stays in the report: the document holds
// names, sizes and digests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stream/digest_run.h"

// A stretch of the image: a segment, or a window of the hash log.
struct DfxmlByteRun {
    std::uint64_t offset = 0;  // into the image
    std::uint64_t length = 0;
    bool window = false;       // a window of the hash log, not a segment
    HashAlgorithm algorithm = HashAlgorithm::kMd5;
    std::string digest;        // upper-case, as the report writes digests
};

class DfxmlDocument {
public:
    // `version`: the program's; `command_line`: the words as typed, blanks
    // between; `start_seconds`: the calendar clock when the run began.
    DfxmlDocument(std::string version, std::string command_line, std::int64_t start_seconds);

    // What the run reads: its pattern (or the fill stream's description).
    void set_source(std::string source) { source_ = std::move(source); }
    // A file (or the fill stream, or the whole image) hashed: its name as
    // the report gives it, its size in bytes, every digest computed.
    void add_file(std::string name, std::uint64_t size, const DigestTexts& digests);
    // The byte runs of the file added last.
    void add_byte_run(const DfxmlByteRun& run);

    // The whole document, UTF-8, LF line ends.
    std::string text() const;

private:
    struct FileObject {
        std::string name;
        std::uint64_t size = 0;
        DigestTexts digests;
        std::vector<DfxmlByteRun> runs;
    };
    std::string version_;
    std::string command_line_;
    std::int64_t start_seconds_;
    std::string source_;
    std::vector<FileObject> files_;
};

// "2024-05-01T12:00:00Z" for a calendar clock reading.
std::string iso_utc_time(std::int64_t seconds);

// Writes the document to `path` whole: to a new file beside it first, which
// then takes its name, so that no reader ever sees half a document. False,
// with the system's reason in `why`, when it could not be written.
bool write_dfxml(const DfxmlDocument& document, const std::string& path, std::string& why);
