#include "digest/sha2_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "digest/sha256.h"
#include "digest/sha512.h"
#include "tests/support/reference.h"

namespace {

struct Stream {
    const char* name;
    std::size_t text_size;  // digits, without the terminator
    const char* empty_digest;
};

const Stream kStreams[] = {
    {"sha256", 64, "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
    {"sha384", 96,
     "38B060A751AC96384CD9327EB1B1E36A21FDB71114BE07434C0CC7BF63F6E1DA274EDEBFE76F65FBD51AD2F14898B95B"},
    {"sha512", 128,
     "CF83E1357EEFB8BDF1542850D66D8007D620E4050B5715DC83F4A921D36CE9CE"
     "47D0D13C5D85F2B0FF8318D2877EEC2F63B931BD47417A81A538327AF927DA3E"},
};

// The digest text straight from the engine, for comparison.
std::string engine_digest(const std::string& name, const std::vector<std::uint8_t>& data) {
    char text[129];
    if (name == "sha256") {
        Sha256State state;
        sha256_reset(state);
        sha256_update(state, data.data(), data.size());
        sha256_text(state, text);
    } else {
        Sha512State state;
        name == "sha384" ? sha384_reset(state) : sha512_reset(state);
        sha512_update(state, data.data(), data.size());
        name == "sha384" ? sha384_text(state, text) : sha512_text(state, text);
    }
    return text;
}

using StagingArea = std::array<std::uint8_t, 65536>;

// A caller's area for the chunks and texts, filled with a marker byte so
// that writes beyond a text show, and one state per algorithm.
class Sha2StreamTest : public ::testing::Test {
protected:
    static constexpr std::uint8_t kMarker = 0xAA;
    Sha2StreamTest() { staging_->fill(kMarker); }

    // The stream's adapter on the test's state of that algorithm.
    char* adapter(const Stream& stream, Sha2Phase phase, void* buffer, std::size_t length) {
        const std::string name = stream.name;
        if (name == "sha256") return sha256_stream(sha256_, phase, buffer, length);
        if (name == "sha384") return sha384_stream(sha384_, phase, buffer, length);
        return sha512_stream(sha512_, phase, buffer, length);
    }

    // Copies each chunk into the staging area and hands that copy to the
    // adapter, as the jobs do.
    void add(const Stream& stream, const std::vector<std::uint8_t>& data, std::size_t chunk = 65536) {
        for (std::size_t done = 0; done < data.size(); done += chunk) {
            const std::size_t size = std::min(chunk, data.size() - done);
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(done), size, staging_->begin());
            EXPECT_EQ(adapter(stream, kSha2Add, staging_->data(), size), nullptr);
        }
    }

    std::string finish(const Stream& stream) {
        char* text = adapter(stream, kSha2Finish, staging_->data(), 0);
        EXPECT_EQ(text, reinterpret_cast<char*>(staging_->data()));
        return text ? std::string(text) : std::string();
    }

    std::unique_ptr<StagingArea> staging_ = std::make_unique<StagingArea>();
    Sha256State sha256_;
    Sha512State sha384_;
    Sha512State sha512_;
};

TEST_F(Sha2StreamTest, StartThenFinishGivesTheEmptyDigest) {
    for (const Stream& stream : kStreams) {
        EXPECT_EQ(adapter(stream, kSha2Start, nullptr, 0), nullptr);
        EXPECT_EQ(finish(stream), stream.empty_digest) << stream.name;
    }
}

TEST_F(Sha2StreamTest, AddingNothingChangesNothing) {
    const auto data = pattern_bytes(1000, 1);
    for (const Stream& stream : kStreams) {
        adapter(stream, kSha2Start, nullptr, 0);
        adapter(stream, kSha2Add, staging_->data(), 0);
        add(stream, data, 300);
        adapter(stream, kSha2Add, staging_->data(), 0);
        adapter(stream, kSha2Add, nullptr, 0);
        EXPECT_EQ(finish(stream), engine_digest(stream.name, data)) << stream.name;
    }
}

// The three run side by side on the same chunks, as in a job: whole 64 KiB
// chunks and a short last one, each text read before the next finish.
TEST_F(Sha2StreamTest, SideBySideStreamsEachGiveTheirDigest) {
    const auto data = pattern_bytes(3 * 65536 + 1001, 2);
    for (const Stream& stream : kStreams) adapter(stream, kSha2Start, nullptr, 0);
    for (std::size_t done = 0; done < data.size(); done += 65536) {
        const std::size_t size = std::min<std::size_t>(65536, data.size() - done);
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(done), size, staging_->begin());
        for (const Stream& stream : kStreams) adapter(stream, kSha2Add, staging_->data(), size);
    }
    for (const Stream& stream : kStreams) {
        EXPECT_EQ(finish(stream), engine_digest(stream.name, data)) << stream.name;
    }
}

TEST_F(Sha2StreamTest, SecondStreamDependsOnlyOnItsOwnBytes) {
    const auto first = pattern_bytes(777, 3);
    const auto second = pattern_bytes(5000, 4);
    for (const Stream& stream : kStreams) {
        adapter(stream, kSha2Start, nullptr, 0);
        add(stream, first);
        finish(stream);
        adapter(stream, kSha2Start, nullptr, 0);
        add(stream, second);
        EXPECT_EQ(finish(stream), engine_digest(stream.name, second)) << stream.name;

        // Also when the first stream is abandoned before its finish.
        adapter(stream, kSha2Start, nullptr, 0);
        add(stream, first);
        adapter(stream, kSha2Start, nullptr, 0);
        add(stream, second);
        EXPECT_EQ(finish(stream), engine_digest(stream.name, second)) << stream.name;
    }
}

TEST_F(Sha2StreamTest, OtherPhasesDoNothing) {
    const auto data = pattern_bytes(300, 5);
    for (const Stream& stream : kStreams) {
        adapter(stream, kSha2Start, nullptr, 0);
        add(stream, data);
        const StagingArea before = *staging_;
        for (Sha2Phase phase : {3, -1, 0x7fffffff}) {
            EXPECT_EQ(adapter(stream, phase, staging_->data(), 100), nullptr) << stream.name << " " << phase;
        }
        EXPECT_EQ(*staging_, before);
        EXPECT_EQ(finish(stream), engine_digest(stream.name, data)) << stream.name;
    }
}

TEST_F(Sha2StreamTest, FinishWithoutAreaReturnsNull) {
    for (const Stream& stream : kStreams) {
        adapter(stream, kSha2Start, nullptr, 0);
        add(stream, pattern_bytes(100, 6));
        EXPECT_EQ(adapter(stream, kSha2Finish, nullptr, 0), nullptr) << stream.name;
        // A new stream starts clean.
        adapter(stream, kSha2Start, nullptr, 0);
        EXPECT_EQ(finish(stream), stream.empty_digest) << stream.name;
    }
}

// Each text and its terminator land over the start of the area, which the
// next finish overwrites; nothing past the terminator is touched.
TEST_F(Sha2StreamTest, TextsOverwriteTheStartOfTheArea) {
    const auto data = pattern_bytes(200, 7);
    const auto original = data;
    for (const Stream& stream : kStreams) {
        adapter(stream, kSha2Start, nullptr, 0);
        add(stream, data);
    }
    EXPECT_EQ(std::vector<std::uint8_t>(staging_->begin(), staging_->begin() + 200), original);
    std::fill(staging_->begin(), staging_->end(), kMarker);

    for (const Stream& stream : kStreams) {
        const std::string text = finish(stream);
        EXPECT_EQ(text, engine_digest(stream.name, data)) << stream.name;
        EXPECT_EQ(text.size(), stream.text_size);
        EXPECT_EQ((*staging_)[stream.text_size], 0) << stream.name;
        EXPECT_TRUE(std::all_of(staging_->begin() + static_cast<std::ptrdiff_t>(stream.text_size) + 1,
                                staging_->end(), [](std::uint8_t b) { return b == kMarker; }))
            << stream.name;
    }
}

TEST_F(Sha2StreamTest, Sha384IsNotTheFrontOfSha512) {
    const auto data = pattern_bytes(1000, 8);
    adapter(kStreams[1], kSha2Start, nullptr, 0);
    adapter(kStreams[2], kSha2Start, nullptr, 0);
    add(kStreams[1], data);
    add(kStreams[2], data);
    const std::string sha384 = finish(kStreams[1]);
    const std::string sha512 = finish(kStreams[2]);
    EXPECT_NE(sha384, sha512.substr(0, 96));
}

}  // namespace
