// One running digest of any algorithm of the table, in a buffer that holds
// any engine's state: what a stream keeps for each algorithm it computes,
// and what the window engine starts afresh, in each window's algorithm.
#pragma once

#include <cstddef>
#include <string>

#include "digest/algorithms.h"

class DigestState {
public:
    DigestState() : DigestState(HashAlgorithm::kMd5) {}
    explicit DigestState(HashAlgorithm algorithm) { start(algorithm); }

    // Starts a new digest of `algorithm`; whatever was there is dropped.
    void start(HashAlgorithm algorithm) {
        row_ = &row_of(algorithm);
        row_->init(buffer_);
    }
    void add(const void* data, std::size_t length) { row_->update(buffer_, data, length); }
    // Finishes the digest and gives its text, upper-case hex. The state is
    // spent until the next start.
    std::string finish_text();

    HashAlgorithm algorithm() const { return row_->algorithm; }
    // The engine's own state, for the joint updates that feed several
    // states at once; `Calls` is the algorithm's (engine_calls.h).
    template <class Calls>
    typename Calls::State& state() {
        return state_in<Calls>(buffer_);
    }

private:
    const AlgorithmRow* row_ = nullptr;
    alignas(kStateAlignment) unsigned char buffer_[kLargestState];
};
