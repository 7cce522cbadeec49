#include "jobs/digest_run.h"

#include <cstring>

#include "cli/run_state.h"
#include "digest/crc32.h"
#include "digest/sha1.h"

namespace {

using Sha2Stream = char* (*)(Sha2Phase, void*, std::size_t);

struct Sha2Selection {
    Engine engine;
    std::uint32_t bit;
    Sha2Stream stream;
    const char* label;
    bool split;  // long digests go over two lines
};

constexpr Sha2Selection kSha2Streams[] = {
    {Engine::kSha256, kSha256Bit, sha256_stream, "SHA2_256", false},
    {Engine::kSha384, kSha384Bit, sha384_stream, "SHA2_384", true},
    {Engine::kSha512, kSha512Bit, sha512_stream, "SHA2_512", true},
};

}  // namespace

void DigestRun::start() {
    start_whole_md5();
    start_sha1();
    for (const Sha2Selection& sha2 : kSha2Streams) {
        if (sha2_select_ & sha2.bit) sha2.stream(kSha2Start, nullptr, 0);
    }
    crc_ = 0xFFFFFFFF;
}

void DigestRun::add(const std::uint8_t* chunk, std::uint32_t length, bool with_segment) {
    if (sha2_select_ != 0) std::memcpy(staging_.data(), chunk, length);
    if (crc_on_) crc_ = crc32_update(length, crc_, chunk);
    md5_update(WholeMd5, chunk, length);
    if (with_segment) md5_update(SegmentMd5, chunk, length);
    sha1_update(RunSha1, chunk, length);
    for (const Sha2Selection& sha2 : kSha2Streams) {
        if (sha2_select_ & sha2.bit) sha2.stream(kSha2Add, staging_.data(), length);
    }
}

std::vector<Engine> DigestRun::engines(bool with_segment) const {
    std::vector<Engine> list;
    if (crc_on_) list.push_back(Engine::kCrc);
    list.push_back(Engine::kWholeMd5);
    if (with_segment) list.push_back(Engine::kSegmentMd5);
    list.push_back(Engine::kSha1);
    for (const Sha2Selection& sha2 : kSha2Streams) {
        if (sha2_select_ & sha2.bit) list.push_back(sha2.engine);
    }
    return list;
}

void DigestRun::feed(Engine engine, std::uint8_t* chunk, std::uint32_t length) {
    switch (engine) {
    case Engine::kCrc:
        crc_ = crc32_update(length, crc_, chunk);
        return;
    case Engine::kWholeMd5:
        md5_update(WholeMd5, chunk, length);
        return;
    case Engine::kSegmentMd5:
        md5_update(SegmentMd5, chunk, length);
        return;
    case Engine::kSha1:
        sha1_update(RunSha1, chunk, length);
        return;
    case Engine::kSha256:
    case Engine::kSha384:
    case Engine::kSha512:
        for (const Sha2Selection& sha2 : kSha2Streams) {
            if (sha2.engine == engine) sha2.stream(kSha2Add, chunk, length);
        }
        return;
    }
}

std::string DigestRun::crc_text() const { return ::crc_text(~crc_).data(); }

Md5Text DigestRun::finish_md5() {
    md5_final(WholeMd5);
    return whole_md5_text();
}

std::string DigestRun::finish_sha1() {
    sha1_final(Sha1Digest.data(), RunSha1);
    char text[41];
    for (std::size_t i = 0; i < Sha1Digest.size(); ++i) {
        std::snprintf(text + 2 * i, 3, "%02X", Sha1Digest[i]);
    }
    return text;
}

void DigestRun::write_sha2_lines(std::FILE* out, const char* gap) {
    for (const Sha2Selection& sha2 : kSha2Streams) {
        if (!(sha2_select_ & sha2.bit)) continue;
        // Each text is printed before the next stream finishes into the same area.
        const char* text = sha2.stream(kSha2Finish, staging_.data(), 0);
        if (!sha2.split) {
            std::fprintf(out, "\n %s%s%s", sha2.label, gap, text);
            continue;
        }
        int half = static_cast<int>(std::strlen(text) / 2);
        std::fprintf(out, "\n %s%s%.*s\n%.12s%s", sha2.label, gap, half, text, PadSpaces,
                     text + half);
    }
}
