// A run interrupted between two chunks: each mode stops at once, and its
// report keeps only whole lines, with nothing for the input in hand and no
// final digests of a part. (The entry point then adds the INTERRUPTED line;
// the end-to-end tests send the signal itself.)
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "jobs/jobs.h"
#include "tests/unit/captured_streams.h"

namespace {

class Interruption : public CapturedStreams {
protected:
    void SetUp() override {
        CapturedStreams::SetUp();
        out.interrupt_query = [this] { return interrupted.load(); };
    }
    // Interrupts the run when `path` is about to be read at `offset`, and
    // keeps the order in which the inputs were opened.
    void interrupt_at(const std::string& path, std::uint64_t offset) {
        setup.faults = {[this](const std::string& opening) {
                            opened.push_back(opening);
                            return false;
                        },
                        [this, path, offset](const std::string& reading, std::uint64_t at) {
                            if (reading == path && at == offset) interrupted = true;
                            return false;
                        }};
    }

    std::atomic<bool> interrupted = false;  // set from the thread that reads
    std::vector<std::string> opened;
};

std::string file_block(const std::string& path, const std::vector<std::uint8_t>& data) {
    ReferenceDigests d = reference_digests_of(data);
    return "\n File: " + path + "\n MD5        " + d.md5 + "\n SHA        " + d.sha1 + "\n";
}

// One file at a time: nothing is opened after the file in hand.
TEST_F(Interruption, PerFileKeepsTheFilesDoneAndStopsAtTheOneInHand) {
    std::map<std::string, std::vector<std::uint8_t>> files = {
        {dir + "/a.bin", add_file("a.bin", 1000, 1)},
        {dir + "/b.bin", add_file("b.bin", 200000, 2)},
        {dir + "/c.bin", add_file("c.bin", 3000, 3)},
    };
    interrupt_at(dir + "/b.bin", 65536);
    setup.threads = {1, 0};
    settings.pattern_path = dir + "/*.bin";
    hash_matching_files(settings, out, nullptr, setup);

    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), dir + "/b.bin") << "nothing is opened after the interrupt";
    std::string expected;
    for (std::size_t i = 0; i + 1 < opened.size(); ++i) expected += file_block(opened[i], files[opened[i]]);
    EXPECT_EQ(report_text(), expected);
    EXPECT_EQ(status_text(), "");
}

// Files hashed side by side: the files after the one in hand may be done
// already, but the report stops where a one-at-a-time run would, and the
// files before it may have been cut short too: whole blocks, in order, of
// the files before the one in hand at most.
TEST_F(Interruption, PerFileOnSeveralThreadsKeepsWholeBlocksInOrderUpToTheOneInHand) {
    std::vector<std::string> names;
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (int k = 0; k < 12; ++k) {
        std::string name = "f" + std::to_string(10 + k) + ".bin";
        files[dir + "/" + name] = add_file(name, k == 6 ? 400000 : 70000 + 1000 * k, 40 + k);
        names.push_back(dir + "/" + name);
    }
    interrupt_at(names[6], 3 * 65536);
    setup.threads = {2, 0};
    settings.pattern_path = dir + "/f*.bin";
    hash_matching_files(settings, out, nullptr, setup);

    std::string report = report_text();
    std::string expected;
    for (std::size_t i = 0; i < 6 && report.size() > expected.size(); ++i) {
        expected += file_block(opened[i], files[opened[i]]);
    }
    EXPECT_EQ(report, expected);
    EXPECT_EQ(report.find(names[6]), std::string::npos);
    EXPECT_EQ(status_text(), "");
}

TEST_F(Interruption, MergeKeepsTheSegmentLinesDoneAndWritesNoFinalBlock) {
    auto one = add_file("img.001", 1000, 4);
    add_file("img.002", 200000, 5);
    add_file("img.003", 3000, 6);
    interrupt_at(dir + "/img.002", 65536);
    settings.pattern_path = dir + "/img.*";
    merge_segments(settings, out, nullptr, setup);

    EXPECT_EQ(opened, (std::vector<std::string>{dir + "/img.001", dir + "/img.002"}));
    EXPECT_EQ(report_text(), "img.001" + std::string(23, ' ') + " |  " + reference_digests_of(one).md5 + "\n");
    std::string status = status_text();
    EXPECT_NE(status.find("\n File:         img.002         200,000"), std::string::npos) << status;
    EXPECT_EQ(status.find("img.003"), std::string::npos) << status;
    EXPECT_TRUE(status.ends_with("\n\n")) << "the cursor is left on a row of its own";
}

TEST_F(Interruption, FillWritesNoDigestsOfAPart) {
    int asked = 0;
    out.interrupt_query = [&] { return ++asked > 10; };
    settings.fill_bytes = std::int64_t{1} << 40;
    hash_fill_stream(settings, out, setup);
    EXPECT_EQ(asked, 11);
    EXPECT_EQ(report_text(), "");
}

}  // namespace
