/*
 * Holds every digest state of one stream and routes each chunk to them through the engine list
 * that plan_engines picks for the kernels' measured costs. A chunk goes either to all engines in
 * order through add(), or to one engine at a time through feed(). Whole-stream digests live in
 * whole_, the segment MD5 in segment_md5_, and windows in MD5 lanes or in window_. Window digests
 * must come out in window order, so every path that moves a window into window_ first collects the
 * digests of lane windows that ended earlier.
 */
#include "stream/digest_run.h"

#include <utility>

#include "digest/joint_update.h"
#include "digest/md5_lanes.h"
#include "stream/engine_plan.h"

// engines_ is the one-thread plan; windows_in_lanes_ is fixed here for the run, from whether MD5
// lanes pay on this machine's kernels.
DigestRun::DigestRun(DigestChoice choice)
    : choice_(choice), engines_(engines_for(1)), windows_in_lanes_(md5_lanes_pay(digest_kernels())) {
    start();
}

std::vector<Engine> DigestRun::engines_for(unsigned threads) const {
    return plan_engines(choice_, threads, digest_kernels());
}

void DigestRun::start() {
    // All rows are started, chosen or not, so that a joint engine always finds its states ready;
    // finish() reads only the chosen ones.
    for (const AlgorithmRow& row : kAlgorithmTable) whole_[row.algorithm].start(row.algorithm);
    md5_init(segment_md5_);
    window_.start(HashAlgorithm::kMd5);
    window_digests_.clear();
    lanes_.clear();
    windows_outgrow_lanes_ = false;
}

void DigestRun::add(const std::uint8_t* chunk, std::uint32_t length, const WindowStep& step) {
    for (Engine engine : engines_) feed(engine, chunk, length, step);
}

bool DigestRun::pairs() const {
    return engines_.size() == 1 && engines_.front() == Engine::kJointMd5Sha1;
}

void DigestRun::add_paired(DigestRun& a, const std::uint8_t* chunk_a, DigestRun& b, const std::uint8_t* chunk_b,
                           std::uint32_t length) {
    // Unless both runs are a lone MD5+SHA-1 joint engine, each run is fed separately with an empty
    // WindowStep.
    if (!a.pairs() || !b.pairs()) {
        a.add(chunk_a, length);
        b.add(chunk_b, length);
        return;
    }
    using enum HashAlgorithm;
    paired_md5_sha1_update(a.whole<Md5Calls>(kMd5), a.whole<Sha1Calls>(kSha1), chunk_a, b.whole<Md5Calls>(kMd5),
                           b.whole<Sha1Calls>(kSha1), chunk_b, length);
}

void DigestRun::feed(Engine engine, const std::uint8_t* chunk, std::uint32_t length, const WindowStep& step) {
    // Engine values below kSegmentMd5 are the single whole-stream engines, one per algorithm.
    if (std::optional<HashAlgorithm> algorithm = algorithm_of(engine)) {
        whole_[*algorithm].add(chunk, length);
        return;
    }
    using enum HashAlgorithm;
    switch (engine) {
    case Engine::kSegmentMd5: md5_update(segment_md5_, chunk, length); return;
    case Engine::kWindow: feed_window(chunk, length, step, false); return;
    case Engine::kJointMd5Sha1:
        joint_md5_sha1_update(whole<Md5Calls>(kMd5), whole<Sha1Calls>(kSha1), chunk, length);
        return;
    case Engine::kJointMd5Sha256:
        joint_md5_sha256_update(whole<Md5Calls>(kMd5), whole<Sha256Calls>(kSha256), chunk, length);
        return;
    case Engine::kJointMd5Sha1Sha256:
        joint_md5_sha1_sha256_update(whole<Md5Calls>(kMd5), whole<Sha1Calls>(kSha1), whole<Sha256Calls>(kSha256), chunk,
                                     length);
        return;
    case Engine::kJointMd5Md5: joint_md5_md5_update(whole<Md5Calls>(kMd5), segment_md5_, chunk, length); return;
    case Engine::kJointMd5Md5Sha1:
        joint_md5_md5_sha1_update(whole<Md5Calls>(kMd5), segment_md5_, whole<Sha1Calls>(kSha1), chunk, length);
        return;
    case Engine::kJointSha384Sha512:
        joint_sha384_sha512_update(whole<Sha384Calls>(kSha384), whole<Sha512Calls>(kSha512), chunk, length);
        return;
    case Engine::kJointWindowSha1: feed_window(chunk, length, step, true); return;
    }
}

void DigestRun::feed_window(const std::uint8_t* chunk, std::uint32_t length, const WindowStep& step, bool sha1_too) {
    if (step.start) start_window(step.algorithm);
    if (step.feed) {
        add_to_window(chunk, length, sha1_too);
    } else if (sha1_too) {
        whole_[HashAlgorithm::kSha1].add(chunk, length);
    }
    end_window_chunk(step);
}

void DigestRun::start_window(HashAlgorithm algorithm) {
    // A window left open is abandoned, as window_.start() abandons one.
    lanes_.drop_open();
    if (windows_in_lanes_ && !windows_outgrow_lanes_ && algorithm == HashAlgorithm::kMd5) {
        lanes_.start();
        return;
    }
    // Ended lane windows precede this one, so their digests are taken before window_ is restarted.
    take_ended_lanes();
    window_.start(algorithm);
}

// Where the window is an MD5 in window_, it and the stream's SHA-1 go
// through one pass of the joint kernel, as the stream's MD5 and SHA-1 do.
void DigestRun::add_to_window(const std::uint8_t* chunk, std::uint32_t length, bool sha1_too) {
    using enum HashAlgorithm;
    // A failed lane add marks all later windows for window_, and the bytes already in the lane are
    // replayed there before this chunk is added.
    if (lanes_.open() && !lanes_.add(chunk, length)) {
        windows_outgrow_lanes_ = true;
        window_out_of_lanes();
    }
    if (lanes_.open()) {
        if (sha1_too) whole_[kSha1].add(chunk, length);
    } else if (sha1_too && window_.algorithm() == kMd5) {
        joint_md5_sha1_update(window_.state<Md5Calls>(), whole<Sha1Calls>(kSha1), chunk, length);
    } else {
        window_.add(chunk, length);
        if (sha1_too) whole_[kSha1].add(chunk, length);
    }
}

void DigestRun::end_window_chunk(const WindowStep& step) {
    if (step.peek) {
        // The window goes on past this point: its digest so far is taken
        // from a copy, and the window itself keeps its state.
        if (lanes_.open()) window_out_of_lanes();
        // The copy must come from window_, so a window still in a lane is moved out first and
        // earlier lane digests are taken to keep the order.
        take_ended_lanes();
        DigestState so_far = window_;
        window_digests_.push_back(so_far.finish_text());
    }
    if (!step.finish) return;
    if (lanes_.open()) {
        lanes_.end_open();
        // Ended lane windows are digested together only once every lane is full.
        if (lanes_.full()) take_ended_lanes();
        return;
    }
    take_ended_lanes();
    window_digests_.push_back(window_.finish_text());
}

void DigestRun::window_out_of_lanes() {
    take_ended_lanes();
    window_.start(HashAlgorithm::kMd5);
    // The lane's bytes are read before drop_open() discards them.
    std::span<const std::uint8_t> so_far = lanes_.open_bytes();
    window_.add(so_far.data(), so_far.size());
    lanes_.drop_open();
}

void DigestRun::take_ended_lanes() {
    for (std::string& digest : lanes_.digest_ended()) window_digests_.push_back(std::move(digest));
}

std::string DigestRun::window_digest_of_nothing(HashAlgorithm algorithm) {
    return DigestState(algorithm).finish_text();
}

std::vector<std::string> DigestRun::take_window_digests(bool finish_open) {
    take_ended_lanes();
    if (finish_open) {
        if (lanes_.open()) window_out_of_lanes();
        // window_ is finished even when no window was started, giving the digest of the bytes fed
        // since the last start.
        window_digests_.push_back(window_.finish_text());
    }
    return std::exchange(window_digests_, {});
}

Md5Text DigestRun::finish_segment() {
    md5_final(segment_md5_);
    Md5Text text = md5_text(segment_md5_);
    // Restarted at once, so the next segment's chunks need no other call.
    md5_init(segment_md5_);
    return text;
}

DigestTexts DigestRun::finish() {
    DigestTexts texts;
    for (const AlgorithmRow& row : kAlgorithmTable) {
        // An algorithm that is not computed keeps the default empty text.
        if (choice_.computes(row.algorithm)) texts[row.algorithm] = whole_[row.algorithm].finish_text();
    }
    return texts;
}
