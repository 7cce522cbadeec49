// The engines one stream runs through, fed in the same order by every job:
// the staging copy for SHA-2, CRC-32, whole-stream MD5, segment MD5 (merge
// mode), SHA-1, then SHA-256, SHA-384 and SHA-512.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "digest/md5.h"
#include "digest/sha2_stream.h"

// One engine of a stream, for handing chunks to the engines one at a time.
enum class Engine : std::uint8_t { kCrc, kWholeMd5, kSegmentMd5, kSha1, kSha256, kSha384, kSha512 };

class DigestRun {
public:
    DigestRun(bool crc_on, std::uint32_t sha2_select, Sha2StagingArea& staging)
        : crc_on_(crc_on), sha2_select_(sha2_select), staging_(staging) {}

    // Starts the whole-stream engines.
    void start();
    // Feeds one chunk to every engine of the stream (and to SegmentMd5 when
    // `with_segment` is set).
    void add(const std::uint8_t* chunk, std::uint32_t length, bool with_segment = false);

    // The engines that add() feeds, in its order.
    std::vector<Engine> engines(bool with_segment) const;
    // Feeds one chunk to one engine, straight from `chunk`: no engine writes
    // into it, so SHA-2 needs no staging copy here. Different engines may be
    // fed at the same time from different threads; one engine must be fed
    // its chunks in stream order, one call at a time.
    void feed(Engine engine, std::uint8_t* chunk, std::uint32_t length);

    // Finishing, in the order of the report lines.
    std::string crc_text() const;
    Md5Text finish_md5();
    std::string finish_sha1();
    // Writes the selected SHA-2 lines: "\n SHA2_256" + gap + digits, and for
    // 384 and 512 the digits split over two lines, the second indented by 12.
    void write_sha2_lines(std::FILE* out, const char* gap);

private:
    bool crc_on_;
    std::uint32_t sha2_select_;
    Sha2StagingArea& staging_;
    std::uint32_t crc_ = 0xFFFFFFFF;
};
