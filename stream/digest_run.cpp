#include "stream/digest_run.h"

#include <utility>

#include "digest/crc32.h"
#include "digest/joint_update.h"
#include "digest/text.h"
#include "stream/engine_plan.h"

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
    start_window(HashAlgorithm::kMd5);
    window_digests_.clear();
}

void DigestRun::add(const std::uint8_t* chunk, std::uint32_t length, const WindowStep& step) {
    for (Engine engine : engines_) feed(engine, chunk, length, step);
}

void DigestRun::feed(Engine engine, const std::uint8_t* chunk, std::uint32_t length, const WindowStep& step) {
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
    case Engine::kWindow: feed_window(chunk, length, step); return;
    case Engine::kMd5Sha1: md5_sha1_update(whole_md5_, sha1_, chunk, length); return;
    case Engine::kMd5Sha256: md5_sha256_update(whole_md5_, sha256_, chunk, length); return;
    case Engine::kMd5x2: md5x2_update(whole_md5_, segment_md5_, chunk, length); return;
    case Engine::kMd5x2Sha1: md5x2_sha1_update(whole_md5_, segment_md5_, sha1_, chunk, length); return;
    case Engine::kSha384And512: sha384_512_update(sha384_, sha512_, chunk, length); return;
    }
}

void DigestRun::start_window(HashAlgorithm algorithm) {
    window_.algorithm = algorithm;
    switch (algorithm) {
    case HashAlgorithm::kMd5: md5_init(window_.md5); return;
    case HashAlgorithm::kSha1: sha1_init(window_.sha1); return;
    case HashAlgorithm::kSha256: sha256_stream(window_.sha256, kSha2Start, nullptr, 0); return;
    case HashAlgorithm::kSha384: sha384_stream(window_.sha512, kSha2Start, nullptr, 0); return;
    case HashAlgorithm::kSha512: sha512_stream(window_.sha512, kSha2Start, nullptr, 0); return;
    }
}

void DigestRun::feed_window(const std::uint8_t* chunk, std::uint32_t length, const WindowStep& step) {
    if (step.start) start_window(step.algorithm);
    if (step.feed) {
        void* data = const_cast<std::uint8_t*>(chunk);
        switch (window_.algorithm) {
        case HashAlgorithm::kMd5: md5_update(window_.md5, chunk, length); break;
        case HashAlgorithm::kSha1: sha1_update(window_.sha1, chunk, length); break;
        case HashAlgorithm::kSha256: sha256_stream(window_.sha256, kSha2Add, data, length); break;
        case HashAlgorithm::kSha384: sha384_stream(window_.sha512, kSha2Add, data, length); break;
        case HashAlgorithm::kSha512: sha512_stream(window_.sha512, kSha2Add, data, length); break;
        }
    }
    if (step.peek) {
        WindowState going_on = window_;
        window_digests_.push_back(finish_window());
        window_ = going_on;
    }
    if (step.finish) window_digests_.push_back(finish_window());
}

std::string DigestRun::finish_window() {
    char text[129];
    switch (window_.algorithm) {
    case HashAlgorithm::kMd5:
        md5_final(window_.md5);
        return md5_text(window_.md5).data();
    case HashAlgorithm::kSha1: {
        Sha1DigestBytes sha1;
        sha1_final(sha1.data(), window_.sha1);
        return hex_text(sha1).data();
    }
    case HashAlgorithm::kSha256: return sha256_stream(window_.sha256, kSha2Finish, text, 0);
    case HashAlgorithm::kSha384: return sha384_stream(window_.sha512, kSha2Finish, text, 0);
    case HashAlgorithm::kSha512: return sha512_stream(window_.sha512, kSha2Finish, text, 0);
    }
    return "";
}

std::string DigestRun::window_digest_of_nothing(HashAlgorithm algorithm) {
    DigestRun run(DigestChoice{});
    run.start_window(algorithm);
    return run.finish_window();
}

std::vector<std::string> DigestRun::take_window_digests() { return std::exchange(window_digests_, {}); }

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
