// Every row of the table of algorithms through its one call shape: a
// DigestState of each algorithm, fed a message in pieces, must give
// Python's digest of it (hashlib and zlib name the algorithms as the logs
// do), and one state started again in each algorithm in turn, as the window
// engine starts it for each window, must owe nothing to the one before.
#include "digest/digest_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/reference.h"
#include "tests/unit/engine_testing.h"

namespace {

// Past a few SHA-512 blocks, off every block boundary.
const std::vector<std::uint8_t>& message() {
    static const std::vector<std::uint8_t> bytes = pattern_bytes(70001, 23);
    return bytes;
}

const std::string& python_digest(HashAlgorithm algorithm) {
    static const PerAlgorithm<std::string> digests = [] {
        PerAlgorithm<std::string> known;
        for (const AlgorithmRow& row : kAlgorithmTable) {
            known[row.algorithm] = reference_digest(std::string(row.log_name), message());
        }
        return known;
    }();
    return digests[algorithm];
}

TEST(DigestState, EveryRowGivesPythonsDigestWhateverThePieces) {
    for (const AlgorithmRow& row : kAlgorithmTable) {
        for (const FeedingPlan& plan : {FeedingPlan{"whole", {message().size()}, 0},
                                        FeedingPlan{"random split", random_pieces(message().size(), 7), 3}}) {
            DigestState state(row.algorithm);
            feed(message(), plan, [&](const std::uint8_t* data, std::size_t length) { state.add(data, length); });
            const std::string text = state.finish_text();
            EXPECT_EQ(text.size(), row.hex_digits()) << row.report_name;
            EXPECT_EQ(text, python_digest(row.algorithm)) << row.report_name << ", " << plan.label;
        }
    }
}

TEST(DigestState, StartingAgainInAnotherAlgorithmForgetsTheOneBefore) {
    DigestState state;
    for (const AlgorithmRow& row : kAlgorithmTable) {
        state.add(message().data(), 1000);  // what the previous window left behind
        state.start(row.algorithm);
        EXPECT_EQ(state.algorithm(), row.algorithm);
        state.add(message().data(), message().size());
        EXPECT_EQ(state.finish_text(), python_digest(row.algorithm)) << row.report_name;
    }
}

}  // namespace
