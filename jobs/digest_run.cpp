#include "jobs/digest_run.h"

#include "digest/crc32.h"
#include "digest/joint_update.h"
#include "digest/text.h"
#include "jobs/engine_plan.h"
#include "jobs/run_settings.h"

DigestRun::DigestRun(DigestChoice choice) : choice_(choice), engines_(engines_for(1)) { start(); }

std::vector<Engine> DigestRun::engines_for(unsigned threads) const {
    return plan_engines(choice_, threads, digest_kernels());
}

void DigestRun::start() {
    crc_ = 0xFFFFFFFF;
    md5_init(whole_md5_);
    md5_init(segment_md5_);
    sha1_init(sha1_);
    sha256_stream(sha256_, kSha2Start, nullptr, 0);
    sha384_stream(sha384_, kSha2Start, nullptr, 0);
    sha512_stream(sha512_, kSha2Start, nullptr, 0);
}

void DigestRun::add(const std::uint8_t* chunk, std::uint32_t length) {
    for (Engine engine : engines_) feed(engine, chunk, length);
}

void DigestRun::feed(Engine engine, const std::uint8_t* chunk, std::uint32_t length) {
    // The adapters take a writable buffer for their finish phase; a chunk
    // is only ever read.
    void* data = const_cast<std::uint8_t*>(chunk);
    switch (engine) {
    case Engine::kCrc: crc_ = crc32_update(length, crc_, chunk); return;
    case Engine::kWholeMd5: md5_update(whole_md5_, chunk, length); return;
    case Engine::kSegmentMd5: md5_update(segment_md5_, chunk, length); return;
    case Engine::kSha1: sha1_update(sha1_, chunk, length); return;
    case Engine::kSha256: sha256_stream(sha256_, kSha2Add, data, length); return;
    case Engine::kSha384: sha384_stream(sha384_, kSha2Add, data, length); return;
    case Engine::kSha512: sha512_stream(sha512_, kSha2Add, data, length); return;
    case Engine::kMd5Sha1: md5_sha1_update(whole_md5_, sha1_, chunk, length); return;
    case Engine::kMd5Sha256: md5_sha256_update(whole_md5_, sha256_, chunk, length); return;
    case Engine::kMd5x2: md5x2_update(whole_md5_, segment_md5_, chunk, length); return;
    case Engine::kMd5x2Sha1: md5x2_sha1_update(whole_md5_, segment_md5_, sha1_, chunk, length); return;
    case Engine::kSha384And512: sha384_512_update(sha384_, sha512_, chunk, length); return;
    }
}

Md5Text DigestRun::finish_segment() {
    md5_final(segment_md5_);
    Md5Text text = md5_text(segment_md5_);
    md5_init(segment_md5_);
    return text;
}

DigestTexts DigestRun::finish() {
    DigestTexts texts;
    if (choice_.crc) texts.crc = crc_text(~crc_).data();
    md5_final(whole_md5_);
    texts.md5 = md5_text(whole_md5_).data();
    Sha1DigestBytes sha1;
    sha1_final(sha1.data(), sha1_);
    texts.sha1 = hex_text(sha1).data();
    char text[129];
    if (choice_.sha2_select & kSha256Bit) texts.sha256 = sha256_stream(sha256_, kSha2Finish, text, 0);
    if (choice_.sha2_select & kSha384Bit) texts.sha384 = sha384_stream(sha384_, kSha2Finish, text, 0);
    if (choice_.sha2_select & kSha512Bit) texts.sha512 = sha512_stream(sha512_, kSha2Finish, text, 0);
    return texts;
}
