// More inputs that fail under the jobs: read errors in the first, a middle
// and the last chunk of merge segments, and inputs deleted for real between
// the listing and the open. Each case checks the report, the status text
// and the exit status whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "stream/input.h"
#include "jobs/jobs.h"
#include "tests/support/reference.h"
#include "tests/unit/captured_streams.h"

namespace {

// Each reference costs a python3 start; the cases share their streams.
const ReferenceDigests& digests_of(const std::vector<std::uint8_t>& data) {
    // Keyed by the bytes themselves, so equal data asked for again costs no new reference run. A
    // segment read whole is the same data in every case. std::map never moves its elements, so the
    // returned reference stays valid after later insertions.
    static std::map<std::string, ReferenceDigests> known;
    auto [place, added] = known.try_emplace(std::string(data.begin(), data.end()));
    // Only a new key runs the reference; a key already present keeps the digests it got first.
    if (added) place->second = reference_digests_of(data);
    return place->second;
}

std::string md5_line(const std::string& name, const std::vector<std::uint8_t>& data) {
    // Pads the name to 30 columns before the separator: "seg.001" has 7 characters, so 23 spaces
    // follow it.
    return name + std::string(30 - name.size(), ' ') + " |  " + digests_of(data).md5 + "\n";
}

std::string final_lines(const std::vector<std::uint8_t>& stream) {
    const ReferenceDigests& d = digests_of(stream);
    // Both labels are padded to 30 columns the same way: "FINAL MD5" has 9 characters, then 21
    // spaces.
    return "FINAL MD5" + std::string(21, ' ') + " |  " + d.md5 + "\nFINAL SHA" + std::string(21, ' ') +
           " |  " + d.sha1 + "\n";
}

std::vector<std::uint8_t> head(const std::vector<std::uint8_t>& data, std::size_t length) {
    // The first `length` bytes; a length of 0 gives an empty vector, and every case keeps the
    // length within the data.
    return std::vector<std::uint8_t>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
}

// ---- read errors in merge mode ---------------------------------------------------

using MergeReadErrors = CapturedStreams;

TEST_F(MergeReadErrors, FirstMiddleAndLastChunkOfTheirSegments) {
    const std::vector<std::uint8_t> segments[] = {pattern_bytes(200000, 21), pattern_bytes(200000, 22),
                                                  pattern_bytes(150000, 23)};
    const struct {
        int segment;          // 0-based
        std::uint64_t offset;
    } cases[] = {{0, 0}, {1, 65536}, {2, 131072}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        // All three cases share one test body, so the fixture is torn down and set up again to
        // start each case from its fresh state.
        TearDown();
        SetUp();
        std::string names[3];
        for (int i = 0; i < 3; ++i) {
            names[i] = "seg.00" + std::to_string(i + 1);
            write_file(dir + "/" + names[i], segments[i]);
        }
        const std::string failing = dir + "/" + names[c.segment];
        // Only the read hook is set. It fails just the read of the chosen segment that starts at
        // the chosen offset.
        setup.faults = {nullptr, [&](const std::string& path, std::uint64_t at) {
                            return path == failing && at == c.offset;
                        }};
        settings.pattern_path = dir + "/seg.*";
        // A read error makes the run incomplete even though the later segments are still read.
        EXPECT_EQ(merge_segments(settings, out, nullptr, setup), kExitIncomplete);

        std::string expected;
        std::vector<std::uint8_t> stream;
        for (int i = 0; i < 3; ++i) {
            // The failing segment gives only the bytes before the error offset, none for offset 0.
            // The others are read whole, so the merge goes on past the error.
            std::vector<std::uint8_t> read = i == c.segment ? head(segments[i], c.offset) : segments[i];
            if (i == c.segment) {
                // The error line comes before the failing segment's own MD5 line, and that line
                // covers the partial read.
                expected += "\n" + failing + ": READ ERROR at byte " + std::to_string(c.offset) + " (input/output error)\n";
            }
            expected += md5_line(names[i], read);
            stream.insert(stream.end(), read.begin(), read.end());
        }
        // The final digests are those of the bytes actually read, concatenated in segment order.
        expected += "\nPARTIAL: a segment was not read whole; the final digests cover only the bytes read\n" +
                    final_lines(stream);
        EXPECT_EQ(contents(report), expected);

        const std::string sizes[] = {"200,000", "200,000", "150,000"};
        // The count of files left after each row; the last row shows none.
        const std::string marks[] = {"   2 files remain", "   1 file remains", ""};
        std::string table = "\n   There are 3 files to process\n"
                            "\n            File Name:       Size:        Process time\n";
        for (int i = 0; i < 3; ++i) {
            // Right-aligns the size so its last digit stays in one column: 14 - 7 + 2 gives 9
            // spaces before "200,000".
            table += "\n File:         " + names[i] + std::string(14 - sizes[i].size() + 2, ' ') + sizes[i] +
                     kMaskedStart;
            if (i == c.segment) {
                // In the status, the error line sits between the row's start and elapsed readings.
                table += "\nRead error in " + failing + " at byte " + std::to_string(c.offset) + " (input/output error)\n";
            }
            table += kMaskedElapsed + marks[i];
        }
        // mask_clock makes the clock readings comparable. The table ends with two backspaces, 17
        // spaces and two newlines.
        EXPECT_EQ(mask_clock(contents(status)), table + "\b\b                 \n\n");
    }
}

// ---- inputs that vanish between the listing and the open ----------------------------

using VanishingInputs = CapturedStreams;

// At the first open, the other matches are deleted: the listing already
// holds them, the opens fail for real.
TEST_F(VanishingInputs, PerFileReportsEveryMatchDeletedAfterTheListing) {
    // Keyed by full path, so a path seen by the open hook finds its bytes.
    std::map<std::string, std::vector<std::uint8_t>> files = {
        {dir + "/a.bin", add_file("a.bin", 1000, 31)},
        {dir + "/b.bin", add_file("b.bin", 2000, 32)},
        {dir + "/c.bin", add_file("c.bin", 3000, 33)},
    };
    std::vector<std::string> opened;
    // The first call, whichever file it is for, deletes the two other files. The hook returns
    // false and injects nothing, so the later opens fail with the system's own error.
    setup.faults = {[&](const std::string& path) {
                        if (opened.empty()) {
                            for (const auto& [other, data] : files) {
                                if (other != path) std::remove(other.c_str());
                            }
                        }
                        opened.push_back(path);
                        return false;
                    },
                    nullptr};
    settings.pattern_path = dir + "/*.bin";
    EXPECT_EQ(hash_matching_files(settings, out, nullptr, setup), kExitIncomplete);

    // The test does not fix the order of the opens, so the expectations are built from `opened`.
    // The size check guards the indexing below.
    ASSERT_EQ(opened.size(), 3u);
    // Only the first file opened still exists at its open, so it is the only one hashed.
    ReferenceDigests first = reference_digests_of(files[opened[0]]);
    std::string expected_report = "\n File: " + opened[0] + "\n MD5        " + first.md5 + "\n SHA        " +
                                  first.sha1 + "\n";
    std::string expected_status;
    for (std::size_t i = 1; i < opened.size(); ++i) {
        expected_report += "\n File: " + opened[i] + "\n Can't open this file: not hashed (no such file or directory)\n";
        expected_status += "\nCan't open " + opened[i] + " (no such file or directory)\n";
    }
    EXPECT_EQ(contents(report), expected_report);
    EXPECT_EQ(contents(status), expected_status);
}

TEST_F(VanishingInputs, MergeStopsAtASegmentDeletedAfterTheListing) {
    // Only img.001's bytes are kept, since it is the only segment hashed.
    auto one = add_file("img.001", 700, 34);
    add_file("img.002", 700, 35);
    add_file("img.003", 900, 36);
    const std::string doomed = dir + "/img.002";
    setup.faults = {[&](const std::string& path) {
                        // The open of img.001 deletes img.002, which was already listed; img.003
                        // stays in place.
                        if (path == dir + "/img.001") std::remove(doomed.c_str());
                        return false;
                    },
                    nullptr};
    settings.pattern_path = dir + "/img.*";
    EXPECT_EQ(merge_segments(settings, out, nullptr, setup), kExitIncomplete);

    // Unlike a read error, a segment that cannot be opened ends the merge. img.003 gets no line,
    // and the final digests cover img.001 alone.
    EXPECT_EQ(contents(report), md5_line("img.001", one) + "\n" + doomed + ": CAN'T OPEN (no such file or directory)\n" +
                                    "\nINCOMPLETE: the final digests cover only the segments before " + doomed +
                                    "\n" + final_lines(one));
    // The segment is gone before its size is looked up: it shows 0.
    EXPECT_EQ(mask_clock(contents(status)),
              "\n   There are 3 files to process\n"
              "\n            File Name:       Size:        Process time\n"
              "\n File:         img.001             700" + kMaskedStart + kMaskedElapsed + "   2 files remain"
              "\n File:         img.002               0\nCan't open " + doomed + " (no such file or directory)\n"
              "\b\b                 \n\n");
}

}  // namespace
