// Inputs that cannot be opened or read: the jobs must say so on both streams
// and fail the run, while hashing everything they can.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include "jobs/jobs.h"
#include "tests/support/reference.h"
#include "tests/unit/captured_streams.h"

namespace {

class JobFaults : public CapturedStreams {
protected:
    // One per-file block of the report; the reference digests are worked out again on each call.
    static std::string file_block(const std::string& path, const std::vector<std::uint8_t>& data) {
        ReferenceDigests d = reference_digests_of(data);
        return "\n File: " + path + "\n MD5        " + d.md5 + "\n SHA        " + d.sha1 + "\n";
    }
};

TEST_F(JobFaults, PerFileGoesOnPastAMatchThatCannotBeOpened) {
    auto a = add_file("a.bin", 1000, 1);
    add_file("b.bin", 2000, 2);
    auto c = add_file("c.bin", 3000, 3);
    // The open hook refuses only b.bin; the read hook is empty.
    setup.faults = {[&](const std::string& path) { return path == dir + "/b.bin"; }, nullptr};
    settings.pattern_path = dir + "/*.bin";
    // One refused open makes the run incomplete while a.bin and c.bin are still hashed.
    EXPECT_EQ(hash_matching_files(settings, out, nullptr, setup), kExitIncomplete);

    std::string unopened = "\n File: " + dir + "/b.bin\n Can't open this file: not hashed (input/output error)\n";
    std::string text = report_text();
    // The blocks of a.bin and c.bin are the same length: the paths differ in one letter and the
    // digests have fixed lengths. With the three finds below, this total proves the report holds
    // exactly those three parts, in whatever order the files were done.
    EXPECT_EQ(text.size(), file_block(dir + "/a.bin", a).size() * 2 + unopened.size());
    EXPECT_NE(text.find(file_block(dir + "/a.bin", a)), std::string::npos);
    EXPECT_NE(text.find(unopened), std::string::npos);
    EXPECT_NE(text.find(file_block(dir + "/c.bin", c)), std::string::npos);
    // The status stream holds the open failure and nothing else.
    EXPECT_EQ(status_text(), "\nCan't open " + dir + "/b.bin (input/output error)\n");
}

TEST_F(JobFaults, PerFileMarksDigestsOfAPartialRead) {
    // Failing offsets in a 150,000-byte file: the first read, a middle one, and the last multiple
    // of 65,536 below its end.
    for (std::uint64_t offset : {0ull, 65536ull, 131072ull}) {
        SCOPED_TRACE(offset);
        // Reopening the captured streams lets each offset's report and status start empty.
        close_streams();
        open_streams();
        auto data = add_file("big.bin", 150000, 4);
        // Only one file is hashed, so the hook matches on the offset alone.
        setup.faults = {nullptr, [&](const std::string&, std::uint64_t at) { return at == offset; }};
        settings.pattern_path = dir + "/big.bin";
        EXPECT_EQ(hash_matching_files(settings, out, nullptr, setup), kExitIncomplete);
        // The bytes before the failing offset. Offset 0 gives an empty read, so the expected
        // digests are those of the empty message.
        std::vector<std::uint8_t> read(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(offset));
        ReferenceDigests d = reference_digests_of(read);
        std::string at = std::to_string(offset);
        // The report keeps the digests of the partial read and says where the read stopped.
        EXPECT_EQ(report_text(), "\n File: " + dir + "/big.bin\n Read error at byte " + at +
                                     " (input/output error): the digests cover only the bytes before it\n MD5        " + d.md5 +
                                     "\n SHA        " + d.sha1 + "\n");
        EXPECT_EQ(status_text(), "\nRead error in " + dir + "/big.bin at byte " + at + " (input/output error)\n");
    }
}

// ---- inputs that change while they are read ------------------------------------------

std::vector<std::uint8_t> resized(std::vector<std::uint8_t> data, std::size_t size) {
    data.resize(size, 0);  // truncate() extends a file with zeros
    return data;
}

// Before the read at byte 65,536 the file is cut to 100,000 bytes, or grown
// to 160,000: the digests are those of the bytes read, and both streams say
// what happened.
TEST_F(JobFaults, PerFileMarksAFileThatChangedWhileRead) {
    // 100,000 cuts the file below its size at open; 160,000 grows it by 10,000 bytes.
    for (std::size_t size_then : {100000u, 160000u}) {
        SCOPED_TRACE(size_then);
        close_streams();
        open_streams();
        auto data = add_file("moving.bin", 150000, 11);
        const std::string path = dir + "/moving.bin";
        setup.faults = {nullptr, [&](const std::string&, std::uint64_t at) {
                            // The file is resized just before the read at 65,536. The hook returns
                            // false, so no error is injected and only the change in size is seen.
                            if (at == 65536) {
                                // truncate returns 0 on success.
                                EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(size_then)), 0);
                            }
                            return false;
                        }};
        settings.pattern_path = path;
        EXPECT_EQ(hash_matching_files(settings, out, nullptr, setup), kExitIncomplete);
        // The job reads up to the new end: the size at the end and the count read both equal the
        // new size.
        std::string sizes = "150000 bytes at open, " + std::to_string(size_then) + " at the end, " +
                            std::to_string(size_then) + " read";
        // For 100,000 the expected bytes are the first 100,000. For 160,000 they are the 150,000
        // written plus 10,000 zeros.
        ReferenceDigests d = reference_digests_of(resized(data, size_then));
        EXPECT_EQ(report_text(), "\n File: " + path + "\n CHANGED WHILE READ: " + sizes +
                                     "; the digests cover the bytes read\n MD5        " + d.md5 + "\n SHA        " +
                                     d.sha1 + "\n");
        EXPECT_EQ(status_text(), "\n" + path + ": CHANGED WHILE READ: " + sizes + "\n");
    }
}

// The two FINAL lines, their labels padded to 30 columns; the digests are worked out again on each
// call.
std::string final_lines(const std::vector<std::uint8_t>& stream) {
    ReferenceDigests d = reference_digests_of(stream);
    return "FINAL MD5" + std::string(21, ' ') + " |  " + d.md5 + "\nFINAL SHA" + std::string(21, ' ') + " |  " +
           d.sha1 + "\n";
}

TEST_F(JobFaults, MergeStopsAtASegmentThatCannotBeOpenedAndSaysSo) {
    auto one = add_file("img.001", 700, 5);
    add_file("img.002", 700, 6);
    add_file("img.003", 900, 7);
    // img.002 exists, but its open is refused.
    setup.faults = {[&](const std::string& path) { return path == dir + "/img.002"; }, nullptr};
    settings.pattern_path = dir + "/img.*";
    EXPECT_EQ(merge_segments(settings, out, nullptr, setup), kExitIncomplete);

    // "img.001" has 7 characters, so 23 spaces pad it to 30. img.003 never appears because the
    // merge stops at the failed open.
    EXPECT_EQ(report_text(), "img.001" + std::string(23, ' ') + " |  " + reference_digests_of(one).md5 + "\n" +
                                 "\n" + dir + "/img.002: CAN'T OPEN (input/output error)\n" +
                                 "\nINCOMPLETE: the final digests cover only the segments before " + dir +
                                 "/img.002\n" + final_lines(one));
    // img.002 still shows its 700 bytes because only the open is refused. The table ends after its
    // row, with no count of files remaining.
    EXPECT_EQ(mask_clock(status_text()),
              "\n   There are 3 files to process\n"
              "\n            File Name:       Size:        Process time\n"
              "\n File:         img.001             700" + kMaskedStart + kMaskedElapsed + "   2 files remain"
              "\n File:         img.002             700\nCan't open " + dir + "/img.002 (input/output error)\n"
              "\b\b                 \n\n");
}

TEST_F(JobFaults, MergeGoesOnAfterAReadErrorAndMarksTheFinalDigestsPartial) {
    // Both 70,000-byte segments have a read at 65,536; the third segment is short.
    auto one = add_file("img.001", 70000, 8);
    auto two = add_file("img.002", 70000, 9);
    auto three = add_file("img.003", 100, 10);
    setup.faults = {nullptr, [&](const std::string& path, std::uint64_t at) {
                        return path == dir + "/img.002" && at == 65536;
                    }};
    settings.pattern_path = dir + "/img.*";
    EXPECT_EQ(merge_segments(settings, out, nullptr, setup), kExitIncomplete);

    // img.002 gives only the 65,536 bytes before the error, and img.003 is then read whole.
    std::vector<std::uint8_t> two_read(two.begin(), two.begin() + 65536);
    std::vector<std::uint8_t> stream = one;
    stream.insert(stream.end(), two_read.begin(), two_read.end());
    stream.insert(stream.end(), three.begin(), three.end());
    // A segment line: the name padded to 30 columns, then the MD5 of the bytes read.
    auto line = [](const std::string& name, const std::vector<std::uint8_t>& data) {
        return name + std::string(30 - name.size(), ' ') + " |  " + reference_digests_of(data).md5 + "\n";
    };
    // The error line comes before img.002's line, which covers the partial read. PARTIAL marks
    // final digests over the concatenated bytes.
    EXPECT_EQ(report_text(), line("img.001", one) + "\n" + dir +
                                 "/img.002: READ ERROR at byte 65536 (input/output error)\n" +
                                 line("img.002", two_read) + line("img.003", three) +
                                 "\nPARTIAL: a segment was not read whole; the final digests cover only the "
                                 "bytes read\n" +
                                 final_lines(stream));
    // Only the error line is looked for in the status; the table around it is not checked.
    EXPECT_NE(status_text().find("\nRead error in " + dir + "/img.002 at byte 65536 (input/output error)\n"),
              std::string::npos);
}

TEST_F(JobFaults, MergeMarksASegmentThatChangedWhileReadAndTheFinalDigestsPartial) {
    auto one = add_file("img.001", 150000, 12);
    auto two = add_file("img.002", 150000, 13);
    auto three = add_file("img.003", 100, 14);
    const std::string moving = dir + "/img.002";
    // At the read of img.002 at 65,536 the file is cut to 100,000 bytes. The hook returns false,
    // so no error is injected.
    setup.faults = {nullptr, [&](const std::string& path, std::uint64_t at) {
                        if (path == moving && at == 65536) {
                            EXPECT_EQ(truncate(path.c_str(), 100000), 0);
                        }
                        return false;
                    }};
    settings.pattern_path = dir + "/img.*";
    EXPECT_EQ(merge_segments(settings, out, nullptr, setup), kExitIncomplete);

    // Here resized shortens the data, so img.002 gives its first 100,000 bytes.
    std::vector<std::uint8_t> two_read = resized(two, 100000);
    std::vector<std::uint8_t> stream = one;
    stream.insert(stream.end(), two_read.begin(), two_read.end());
    stream.insert(stream.end(), three.begin(), three.end());
    auto line = [](const std::string& name, const std::vector<std::uint8_t>& data) {
        return name + std::string(30 - name.size(), ' ') + " |  " + reference_digests_of(data).md5 + "\n";
    };
    const std::string sizes = "150000 bytes at open, 100000 at the end, 100000 read";
    // Here the PARTIAL line names a change, not a failed read.
    EXPECT_EQ(report_text(), line("img.001", one) + "\n" + moving + ": CHANGED WHILE READ: " + sizes + "\n" +
                                 line("img.002", two_read) + line("img.003", three) +
                                 "\nPARTIAL: a segment changed while read; the final digests cover the bytes as "
                                 "read\n" +
                                 final_lines(stream));
    // The change is reported inside img.002's row, between its start and elapsed readings. On
    // failure the masked status is printed.
    EXPECT_NE(mask_clock(status_text()).find(kMaskedStart + "\n" + moving + ": CHANGED WHILE READ: " + sizes + "\n" + kMaskedElapsed),
              std::string::npos)
        << mask_clock(status_text());
}

// ---- an interrupted run ---------------------------------------------------------------------

// What stands in the report file when the next input is opened is what an
// interruption there leaves: every finished block or segment line, whole.
class InterruptedRun : public JobFaults {
protected:
    // After the parent's setup, the report is swapped for a real file so its contents can be read
    // back from disk during the run.
    void SetUp() override {
        JobFaults::SetUp();
        report_path = dir + "/out/report.txt";
        // mkdir fails if dir/out already exists, and the test then stops here.
        ASSERT_EQ(mkdir((dir + "/out").c_str(), 0755), 0);
        // The report the parent opened is closed before it is replaced. "a+" lets the new file be
        // appended to and read.
        std::fclose(report);
        report = std::fopen(report_path.c_str(), "a+");
        // The jobs write through out.report, so it must point at the new file.
        out.report = report;
    }

    // The report as the file holds it at each open, and the paths opened.
    void record_opens() {
        // Each open records its path and what the report file holds at that moment, then lets the
        // open go on.
        setup.faults = {[&](const std::string& path) {
                            opened.push_back(path);
                            on_disk.push_back(read_text(report_path));
                            return false;
                        },
                        nullptr};
    }

    std::string report_path;
    std::vector<std::string> opened;
    std::vector<std::string> on_disk;
};

TEST_F(InterruptedRun, PerFileReportHoldsEveryFinishedBlock) {
    std::map<std::string, std::vector<std::uint8_t>> files = {{dir + "/a.bin", add_file("a.bin", 100000, 15)},
                                                              {dir + "/b.bin", add_file("b.bin", 2000, 16)},
                                                              {dir + "/c.bin", add_file("c.bin", 3000, 17)}};
    record_opens();
    setup.threads = {1, 0};  // one file at a time: each block is written before the next open
    settings.pattern_path = dir + "/*.bin";
    // No fault is injected, so the run succeeds.
    EXPECT_EQ(hash_matching_files(settings, out, nullptr, setup), kExitSuccess);
    ASSERT_EQ(opened.size(), 3u);
    std::string finished;
    for (std::size_t i = 0; i < opened.size(); ++i) {
        // At the i-th open the file holds exactly the blocks of the files opened before it, each
        // one whole.
        EXPECT_EQ(on_disk[i], finished) << "at the open of " << opened[i];
        finished += file_block(opened[i], files[opened[i]]);
    }
    // After the run the file holds all three blocks, in the order of the opens.
    EXPECT_EQ(read_text(report_path), finished);
}

TEST_F(InterruptedRun, MergeReportHoldsEverySegmentLine) {
    auto one = add_file("img.001", 100000, 18);
    auto two = add_file("img.002", 100000, 19);
    add_file("img.003", 900, 20);
    record_opens();
    settings.pattern_path = dir + "/img.*";
    EXPECT_EQ(merge_segments(settings, out, nullptr, setup), kExitSuccess);
    ASSERT_EQ(on_disk.size(), 3u);
    auto line = [](const std::string& name, const std::vector<std::uint8_t>& data) {
        return name + std::string(30 - name.size(), ' ') + " |  " + reference_digests_of(data).md5 + "\n";
    };
    // Nothing is on disk at the first open, and each later open finds one more segment line. The
    // final lines are not checked on disk here.
    EXPECT_EQ(on_disk[0], "");
    EXPECT_EQ(on_disk[1], line("img.001", one));
    EXPECT_EQ(on_disk[2], line("img.001", one) + line("img.002", two));
}

}  // namespace
