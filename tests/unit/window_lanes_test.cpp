// The window engines against a hash log's windows: MD5 windows kept back
// and digested sixteen at a time in the lanes kernel, and every way a
// window leaves the lanes (outgrowing its lane, a digest asked for before
// it ends, a window of another digest, the digests handed over in the
// middle of a window). Whatever path a window takes, the digests come out
// in window order and equal Python's over the same bytes.
#include "stream/window_lanes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "digest/md5_lanes.h"
#include "stream/digest_run.h"
#include "tests/support/reference.h"
#include "tests/unit/engine_testing.h"

namespace {

using enum HashAlgorithm;

struct WindowCase {
    const char* label;
    std::vector<std::pair<std::size_t, HashAlgorithm>> windows;  // length, digest, in stream order
    std::size_t chunk;                                           // chunks are cut here and at window bounds
    std::size_t hand_over_every = 0;                             // chunks between hand-overs, 0: at the end only
    std::optional<std::pair<std::size_t, std::size_t>> peek;     // window, bytes into it
    bool leave_last_open = false;                                // the last window is finished by the hand-over
};

std::vector<WindowCase> window_cases() {
    const std::size_t kPastLane = WindowLanes::kMostLaneBytes + 5000;
    std::vector<WindowCase> cases = {
        {"forty windows, two and a half passes", {}, 1000, 0, std::nullopt, false},
        {"hand-overs in the middle of windows", {}, 1000, 7, std::nullopt, false},
        {"a window past its lane, the rest beside it", {}, 65536, 0, std::nullopt, false},
        {"a digest before the window ends", {}, 1000, 0, std::pair<std::size_t, std::size_t>{3, 1500}, false},
        {"SHA-1 windows among MD5 ones", {}, 700, 0, std::nullopt, false},
        {"the last window finished open", {}, 1000, 0, std::nullopt, true},
    };
    cases[0].windows.assign(40, {3000, kMd5});
    cases[1].windows.assign(20, {2500, kMd5});
    cases[2].windows.assign(5, {1000, kMd5});
    cases[2].windows.push_back({kPastLane, kMd5});
    cases[2].windows.insert(cases[2].windows.end(), 3, {1000, kMd5});
    cases[3].windows.assign(10, {4000, kMd5});
    for (int i = 0; i < 12; ++i) cases[4].windows.push_back({1000 + 37 * i, i % 3 == 2 ? kSha1 : kMd5});
    cases[5].windows.assign(18, {1000, kMd5});
    cases[5].windows.push_back({777, kMd5});
    return cases;
}

// Feeds one stream through `engine` as the feeder would, cut at the
// windows' bounds, and gives every window digest handed over.
std::vector<std::string> window_digests_of(const WindowCase& c, const std::vector<std::uint8_t>& data, Engine engine,
                                           std::string& sha1) {
    DigestRun run(DigestChoice{false, 0, true, true});
    std::vector<std::string> digests;
    auto hand_over = [&](bool finish_open) {
        for (std::string& digest : run.take_window_digests(finish_open)) digests.push_back(std::move(digest));
    };
    std::size_t at = 0, chunks = 0;
    for (std::size_t w = 0; w < c.windows.size(); ++w) {
        const auto [length, algorithm] = c.windows[w];
        const std::size_t end = at + length;
        const std::size_t peek_at = c.peek && c.peek->first == w ? at + c.peek->second : 0;
        const bool finishes = !(c.leave_last_open && w + 1 == c.windows.size());
        for (bool first = true; at < end; first = false) {
            std::size_t limit = std::min(c.chunk, end - at);
            if (at < peek_at) limit = std::min(limit, peek_at - at);
            WindowStep step{first, true, finishes && at + limit == end, at + limit == peek_at, algorithm};
            run.feed(engine, data.data() + at, static_cast<std::uint32_t>(limit), step);
            at += limit;
            if (c.hand_over_every && ++chunks % c.hand_over_every == 0) hand_over(false);
        }
    }
    hand_over(c.leave_last_open);
    sha1 = run.finish()[kSha1];
    return digests;
}

// Python's digests of the windows (and of the part before the peek).
std::vector<std::string> expected_digests(const WindowCase& c, const std::string& path) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    std::uint64_t at = 0;
    for (std::size_t w = 0; w < c.windows.size(); ++w) {
        if (c.peek && c.peek->first == w) ranges.emplace_back(at, at + c.peek->second);
        ranges.emplace_back(at, at + c.windows[w].first);
        at += c.windows[w].first;
    }
    ranges.emplace_back(0, at);  // the whole stream, for its SHA-1
    const auto both = reference_digests_of_ranges(path, {"md5", "sha1"}, ranges);
    std::vector<std::string> expected;
    std::size_t range = 0;
    for (std::size_t w = 0; w < c.windows.size(); ++w) {
        const int column = c.windows[w].second == kMd5 ? 0 : 1;
        if (c.peek && c.peek->first == w) expected.push_back(both[range++][column]);
        expected.push_back(both[range++][column]);
    }
    expected.push_back(both[range][1]);
    return expected;
}

// The lanes as this CPU may run them, and the windows without lanes.
std::vector<std::pair<std::string, Kernel<Md5LanesBlocks>>> lane_settings() {
    std::vector<std::pair<std::string, Kernel<Md5LanesBlocks>>> settings;
    const Kernel<Md5LanesBlocks> portable = md5_lanes_kernels().front();
    settings.push_back({"no lanes", {portable.name, portable.run, 2.0}});
    for (const Kernel<Md5LanesBlocks>& kernel : md5_lanes_kernels()) {
        settings.push_back({std::string("lanes ") + kernel.name, {kernel.name, kernel.run, 0.01}});
    }
    return settings;
}

TEST(WindowEngines, GiveEveryWindowsDigestInOrderWhateverPathItTakes) {
    const std::string dir = make_temp_dir();
    for (const WindowCase& c : window_cases()) {
        std::size_t length = 0;
        for (const auto& window : c.windows) length += window.first;
        const std::vector<std::uint8_t> data = pattern_bytes(length, static_cast<std::uint32_t>(length));
        const std::string path = dir + "/stream.bin";
        write_file(path, data);
        std::vector<std::string> expected = expected_digests(c, path);
        const std::string whole_sha1 = expected.back();
        expected.pop_back();
        for (const auto& [setting, kernel] : lane_settings()) {
            ScopedKernels pinned(with_kernel(&DigestKernels::md5_lanes, kernel));
            for (Engine engine : {Engine::kWindow, Engine::kJointWindowSha1}) {
                SCOPED_TRACE(std::string(c.label) + ", " + setting +
                             (engine == Engine::kWindow ? ", windows alone" : ", beside SHA-1"));
                std::string sha1;
                EXPECT_EQ(window_digests_of(c, data, engine, sha1), expected);
                if (engine == Engine::kJointWindowSha1) {
                    EXPECT_EQ(sha1, whole_sha1);
                }
            }
        }
    }
}

}  // namespace
