// The three jobs with their engines on worker threads must write, byte for
// byte, what the plain loop on one thread writes: report, status lines and
// their order, recovery batch and exit status, faults included. The stress
// cases push many files and segments of every size around the chunk edges
// through several thread plans, and the ThreadSanitizer build runs them all.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <random>

#include "jobs/dfxml.h"
#include "jobs/exit_status.h"
#include "stream/feeder.h"
#include "jobs/jobs.h"
#include "verify/log_file.h"
#include "tests/support/captured_text.h"
#include "tests/support/reference.h"

namespace {

constexpr std::size_t kChunk = 65536;

struct JobOutput {
    std::string report;
    std::string status;  // clock readings masked
    std::string batch;
    std::string dfxml;  // the document: every file's size and digests, every segment's byte run
    int exit_status = -1;
};

// Plain loop first: the others are compared with it. The rest start the
// workers at once or after a chunk, on as few and as many threads as the
// engines could use.
const HashingThreads kPlain{1, 0};
const HashingThreads kThreadedPlans[] = {{2, 0}, {3, 1}, {7, 0}};

std::string plan_name(const HashingThreads& plan) {
    return std::to_string(plan.threads) + " threads after " + std::to_string(plan.plain_chunks) + " chunks";
}

std::size_t thread_count() {
    std::size_t count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// Sizes around the chunk edges and the point where the workers start.
std::size_t edgy_size(std::mt19937& random) {
    static const std::size_t kSizes[] = {0,         1,         1000,          kChunk - 1,     kChunk,
                                         kChunk + 1, 2 * kChunk, 4 * kChunk - 1, 4 * kChunk,    4 * kChunk + 1,
                                         5 * kChunk + 3, 170000};
    return kSizes[random() % std::size(kSizes)];
}

class JobsOnThreads : public ::testing::Test {
protected:
    void SetUp() override { dir = make_temp_dir(); }

    void TearDown() override { std::filesystem::remove_all(dir); }

    std::vector<std::uint8_t> add_file(const std::string& name, std::size_t size, std::uint32_t seed) {
        std::vector<std::uint8_t> data = pattern_bytes(size, seed);
        write_file(dir + "/" + name, data);
        return data;
    }

    void select_all_digests() {
        settings.crc_on = 1;
        settings.sha2_select =
            sha2_bit(HashAlgorithm::kSha256) | sha2_bit(HashAlgorithm::kSha384) | sha2_bit(HashAlgorithm::kSha512);
    }

    void verify_against(const std::string& log) {
        write_text(dir + "/hash.log", log);
        std::FILE* stream = std::fopen((dir + "/hash.log").c_str(), "rb");
        hash_log = std::make_unique<HashLog>(stream);
        std::fclose(stream);
        settings.verify_on = 1;
        settings.recovery_on = 1;
        settings.recovery_name = dir + "/recover.bat";
    }

    // The modes on the test's settings, as run_job calls them.
    auto per_file() {
        return [this](RunOutput& out) { return hash_matching_files(settings, out, hash_log.get(), setup); };
    }
    auto merge() {
        return [this](RunOutput& out) { return merge_segments(settings, out, hash_log.get(), setup); };
    }

    // Runs `job` under `plan` with both streams captured; checks that every
    // worker has gone when the job returns.
    template <class Job>
    JobOutput run_job(const HashingThreads& plan, Job job) {
        std::remove((dir + "/recover.bat").c_str());
        setup.threads = plan;
        std::FILE* report = std::tmpfile();
        std::FILE* status = std::tmpfile();
        RunOutput out{report, status};
        DfxmlDocument document("test", "segmatch", 0);
        out.dfxml = &document;
        std::size_t threads_before = thread_count();
        JobOutput output;
        output.exit_status = job(out);
        EXPECT_EQ(thread_count(), threads_before) << "a worker outlived the job";
        output.report = contents(report);
        output.status = mask_seconds(mask_clock(contents(status)));
        output.batch = read_text(dir + "/recover.bat");
        output.dfxml = document.text();
        std::fclose(report);
        std::fclose(status);
        return output;
    }

    // The plain loop's output, which every threaded plan must repeat.
    template <class Job>
    JobOutput expect_same_output_on_every_plan(Job job) {
        JobOutput plain = run_job(kPlain, job);
        for (const HashingThreads& plan : kThreadedPlans) {
            SCOPED_TRACE(plan_name(plan));
            JobOutput threaded = run_job(plan, job);
            EXPECT_EQ(threaded.report, plain.report);
            EXPECT_EQ(threaded.status, plain.status);
            EXPECT_EQ(threaded.batch, plain.batch);
            EXPECT_EQ(threaded.dfxml, plain.dfxml);
            EXPECT_EQ(threaded.exit_status, plain.exit_status);
        }
        return plain;
    }

    std::string dir;
    RunSettings settings;
    StreamSetup setup;  // its threads are set by run_job
    std::unique_ptr<HashLog> hash_log;
};

std::string numbered(const char* form, int k) {
    char name[32];
    std::snprintf(name, sizeof name, form, k);
    return name;
}

std::string segment_name(int k) { return numbered("disk.%03d", k); }

TEST_F(JobsOnThreads, PerFileStressWithAFileThatCannotBeOpenedAndOneCutShort) {
    std::mt19937 random(11);
    for (int k = 0; k < 60; ++k) add_file(numbered("f%02d.bin", k), edgy_size(random), 100u + k);
    std::vector<std::uint8_t> big = add_file("f60.bin", 9 * kChunk + 5, 160);
    select_all_digests();
    settings.pattern_path = dir + "/f*.bin";
    setup.faults = {[&](const std::string& path) { return path == dir + "/f07.bin"; },
                    [&](const std::string& path, std::uint64_t at) {
                        return path == dir + "/f60.bin" && at == 6 * kChunk;
                    }};
    JobOutput plain = expect_same_output_on_every_plan(per_file());
    EXPECT_EQ(plain.exit_status, kExitIncomplete);

    // The digests of the file cut short cover its first six chunks.
    ReferenceDigests cut = reference_digests_of({big.begin(), big.begin() + 6 * kChunk});
    std::string expected = "\n File: " + dir + "/f60.bin\n Read error at byte " + std::to_string(6 * kChunk) +
                           " (input/output error): the digests cover only the bytes before it\n\n CRC:       " + cut.crc32 +
                           "\n MD5        " + cut.md5 + "\n SHA        " + cut.sha1 + "\n SHA2_256   " + cut.sha256;
    EXPECT_NE(plain.report.find(expected), std::string::npos) << plain.report;
    EXPECT_NE(plain.report.find("\n File: " + dir + "/f07.bin\n Can't open this file: not hashed (input/output error)\n"), std::string::npos);
}

// Many files against an md5sum list, hashed side by side: every file's
// lines come right after its block, in listing order, and the verdict
// counts the same findings on every plan.
TEST_F(JobsOnThreads, PerFileAgainstAListWithEveryFinding) {
    std::mt19937 random(14);
    std::vector<std::string> paths;
    for (int k = 0; k < 40; ++k) {
        add_file(numbered("g%02d.bin", k), edgy_size(random), 300u + k);
        paths.push_back(dir + "/" + numbered("g%02d.bin", k));
    }
    std::vector<std::string> md5s = reference_md5s_of_files(paths);
    std::string list;
    for (int k = 0; k < 40; ++k) {
        if (k == 17) continue;  // not listed
        std::string md5 = k == 5 ? std::string(32, 'f') : md5s[static_cast<std::size_t>(k)];
        for (char& c : md5) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        list += md5 + "  " + numbered("g%02d.bin", k) + "\n";
    }
    list += std::string(32, '0') + "  gone.bin\n";
    verify_against(list);
    settings.recovery_on = 0;
    settings.pattern_path = dir + "/g*.bin";
    JobOutput plain = expect_same_output_on_every_plan(per_file());
    EXPECT_EQ(plain.exit_status, kExitDifference);
    EXPECT_TRUE(plain.report.ends_with(
        "\nFILE MISSING: gone.bin\n\nNOT VERIFIED: 38 of 40 files match the hash list, 1 MISMATCH, 1 NOT IN HASHLOG, 1 FILE MISSING\n"))
        << plain.report;
}

std::string segment_line(const std::string& name, const std::string& md5) {
    return name + std::string(30 - name.size(), ' ') + " |  " + md5 + "\n";
}

std::string final_md5_and_sha(const ReferenceDigests& d) {
    return "FINAL MD5" + std::string(21, ' ') + " |  " + d.md5 + "\nFINAL SHA" + std::string(21, ' ') + " |  " + d.sha1 +
           "\n SHA2_256        " + d.sha256 + "\n SHA2_384        " + d.sha384.substr(0, 48);
}

std::size_t count_of(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
    return count;
}

TEST_F(JobsOnThreads, MergeStressWithMismatchesAReadErrorAndAShortLog) {
    const int kSegments = 80;
    const int kLogged = 75;  // the last five are not in the log
    const int kCutShort = 30;
    std::mt19937 random(12);
    std::vector<std::string> paths;
    std::vector<std::uint8_t> stream;  // as read: segment 30 ends after its first chunk
    for (int k = 1; k <= kSegments; ++k) {
        std::size_t size = k == kCutShort ? 3 * kChunk + 9 : edgy_size(random);
        std::vector<std::uint8_t> data = add_file(segment_name(k), size, 200u + k);
        if (k == kCutShort) data.resize(kChunk);
        stream.insert(stream.end(), data.begin(), data.end());
        paths.push_back(dir + "/" + segment_name(k));
    }
    std::vector<std::string> md5s = reference_md5s_of_files(paths);
    std::string log;
    int mismatches = 0;
    for (int k = 1; k <= kLogged; ++k) {
        bool wrong = k % 7 == 0;
        mismatches += wrong || k == kCutShort;
        log += std::to_string(k) + " " + std::to_string(k * 100) + " | " + std::to_string(k * 100 + 99) + " | " +
               (wrong ? std::string(32, '0') : md5s[static_cast<std::size_t>(k - 1)]) + "\n";
    }
    verify_against(log);
    select_all_digests();
    settings.pattern_path = dir + "/disk.*";
    setup.faults = {nullptr, [&](const std::string& path, std::uint64_t at) {
                        return path == paths[kCutShort - 1] && at == kChunk;
                    }};
    JobOutput plain = expect_same_output_on_every_plan(merge());

    EXPECT_EQ(plain.exit_status, kExitDifference);
    for (int k = 1; k <= kSegments; ++k) {
        if (k == kCutShort) continue;
        EXPECT_NE(plain.report.find(segment_line(segment_name(k), md5s[static_cast<std::size_t>(k - 1)])),
                  std::string::npos) << k;
    }
    EXPECT_NE(plain.report.find(final_md5_and_sha(reference_digests_of(stream))), std::string::npos) << plain.report;
    EXPECT_EQ(count_of(plain.batch, "sectgrab"), static_cast<std::size_t>(mismatches));
    EXPECT_EQ(count_of(plain.status, "  NOT IN HASHLOG"), 5u);
    std::string verdict = "NOT VERIFIED: " + std::to_string(kSegments - mismatches - 5) + " of " +
                          std::to_string(kSegments) + " segments match the hash log, " + std::to_string(mismatches) +
                          " MISMATCH, 5 NOT IN HASHLOG\n";
    EXPECT_EQ(plain.status.substr(plain.status.size() - std::min(plain.status.size(), verdict.size())), verdict);
}

// A dcfldd log of 3,000-byte windows, cut across chunks and segments: the
// window engine runs beside the others, one segment holds more than a
// thousand windows, whose digests are handed over while it is read, and
// every plan must find the same windows bad. The log's digests are
// Python's, so a window that is not reported bad was digested right.
TEST_F(JobsOnThreads, MergeAgainstSmallWindowsWithSomeBad) {
    constexpr std::uint64_t kWindow = 3000;
    std::mt19937 random(13);
    std::vector<std::uint8_t> stream;
    for (int k = 1; k <= 30; ++k) {
        std::size_t size = k == 12 ? 4 * 1024 * 1024 + 17 : edgy_size(random);
        std::vector<std::uint8_t> data = add_file(segment_name(k), size, 400u + k);
        stream.insert(stream.end(), data.begin(), data.end());
    }
    write_file(dir + "/joined.bin", stream);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    for (std::uint64_t b = 0; b < stream.size(); b += kWindow) ranges.push_back({b, std::min<std::uint64_t>(b + kWindow, stream.size())});
    ranges.push_back({0, stream.size()});
    std::vector<std::vector<std::string>> md5s = reference_digests_of_ranges(dir + "/joined.bin", {"md5"}, ranges);
    std::string log;
    std::size_t bad = 0;
    for (std::size_t i = 0; i + 1 < ranges.size(); ++i) {
        bool wrong = i % 97 == 5;
        bad += wrong;
        log += std::to_string(ranges[i].first) + " - " + std::to_string(ranges[i].second) + ": " +
               (wrong ? std::string(32, '0') : md5s[i][0]) + "\n";
    }
    log += "\nTotal (md5): " + md5s.back()[0] + "\n";
    verify_against(log);
    settings.pattern_path = dir + "/disk.*";
    JobOutput plain = expect_same_output_on_every_plan(merge());

    // Segments of edgy sizes are no image an imaging tool cuts: each is
    // warned about; the bad windows are a difference, which outranks it.
    EXPECT_EQ(plain.exit_status, kExitDifference);
    EXPECT_EQ(count_of(plain.report, ": window "), bad);
    EXPECT_EQ(count_of(plain.batch, "sectgrab"), bad);
    EXPECT_NE(plain.report.find("\nTOTAL MD5 MATCHES HASHLOG\n"), std::string::npos) << plain.report;
}

// Pipe lines with a gap after every window, so that nothing in the log
// tells whether an end is the last byte or one past it: every window is
// checked both ways, the engine giving a digest at the shorter end and
// going on, on every plan. Half the digests are of the shorter reading,
// half of the longer, a few wrong.
TEST_F(JobsOnThreads, MergeAgainstPipeWindowsCheckedBothWays) {
    constexpr std::uint64_t kWindow = 3000;
    std::mt19937 random(17);
    std::vector<std::uint8_t> stream;
    for (int k = 1; k <= 12; ++k) {
        std::vector<std::uint8_t> data = add_file(segment_name(k), edgy_size(random), 500u + k);
        stream.insert(stream.end(), data.begin(), data.end());
    }
    write_file(dir + "/joined.bin", stream);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    for (std::uint64_t b = 0; b + 2 * kWindow < stream.size(); b += 2 * kWindow) {
        std::uint64_t end = b + kWindow + (ranges.size() % 2);
        ranges.push_back({b, end});
    }
    std::vector<std::vector<std::string>> md5s = reference_digests_of_ranges(dir + "/joined.bin", {"md5"}, ranges);
    std::string log;
    std::size_t bad = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        bool wrong = i % 13 == 7;
        bad += wrong;
        log += std::to_string(ranges[i].first) + " | " + std::to_string(ranges[i].first + kWindow) + " | " +
               (wrong ? std::string(32, '0') : md5s[i][0]) + "\n";
    }
    verify_against(log);
    settings.pattern_path = dir + "/disk.*";
    JobOutput plain = expect_same_output_on_every_plan(merge());

    EXPECT_GT(bad, 0u);
    EXPECT_EQ(count_of(plain.report, ": window "), bad);
    EXPECT_EQ(count_of(plain.batch, "sectgrab"), bad);
}

TEST_F(JobsOnThreads, MergeStopsAtASegmentThatCannotBeOpenedWhileTheWorkersRun) {
    std::vector<std::uint8_t> stream;
    for (int k = 1; k <= 8; ++k) {
        std::vector<std::uint8_t> data = add_file(segment_name(k), 2 * kChunk + 100, 300u + k);
        if (k < 6) stream.insert(stream.end(), data.begin(), data.end());
    }
    select_all_digests();
    settings.pattern_path = dir + "/disk.*";
    setup.faults = {[&](const std::string& path) { return path == dir + "/" + segment_name(6); }, nullptr};
    JobOutput plain = expect_same_output_on_every_plan(merge());
    EXPECT_EQ(plain.exit_status, kExitIncomplete);
    EXPECT_NE(plain.report.find(final_md5_and_sha(reference_digests_of(stream))), std::string::npos) << plain.report;
}

TEST_F(JobsOnThreads, FillWithProgressLinesAndEveryDigest) {
    const std::int64_t length = 250 * static_cast<std::int64_t>(kChunk) + 777;
    select_all_digests();
    settings.fill_value = 0x15A;
    settings.fill_bytes = length;
    JobOutput plain =
        expect_same_output_on_every_plan([&](RunOutput& out) { return hash_fill_stream(settings, out, setup); });
    EXPECT_EQ(plain.status, "\n    16,384,777 bytes of char 346: \n     6,488,064 \r    13,041,664 \r"
                            "\n            N seconds \r");
    ReferenceDigests d = reference_digests_of(std::vector<std::uint8_t>(static_cast<std::size_t>(length), 0x5A));
    std::string head = "\n CRC:       " + d.crc32 + "\n MD5:       " + d.md5 + "\n SHA:       " + d.sha1;
    EXPECT_EQ(plain.report.substr(0, head.size()), head);
    EXPECT_NE(plain.report.find(d.sha512.substr(64)), std::string::npos);
}

// The most threads the process had while `job` read its input: the read
// hook, set in `setup`, runs on the job's thread before every read.
template <class Job>
std::size_t most_threads_while_reading(StreamSetup& setup, Job job) {
    std::size_t most = 0;
    setup.faults = {nullptr, [&](const std::string&, std::uint64_t) {
                        most = std::max(most, thread_count());
                        return false;
                    }};
    job();
    setup.faults = {};
    return most;
}

TEST_F(JobsOnThreads, WorkersStartOnlyPastTheFirstChunksAndWithMoreThanOneProcessor) {
    add_file("short.bin", 4 * kChunk, 1);
    add_file("long.bin", 12 * kChunk, 2);
    const std::size_t alone = thread_count();
    auto hash = [&](const char* name) {
        settings.pattern_path = dir + "/" + name;
        return run_job(setup.threads, per_file());
    };
    auto threads_for = [&](const char* name) { return most_threads_while_reading(setup, [&] { hash(name); }); };

    setup.threads = {1, 0};
    EXPECT_EQ(threads_for("long.bin"), alone) << "one thread: the plain loop only";
    setup.threads = {2, 4};
    EXPECT_EQ(threads_for("short.bin"), alone) << "four chunks: the plain loop only";
    // One worker per engine of the two-thread plan (MD5 and SHA-1 may share one).
    EXPECT_EQ(threads_for("long.bin"), alone + DigestRun(DigestChoice{}).engines_for(2).size());

    // By default the count of processors this process may use decides.
    setup.threads = {};
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one processor";
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    std::size_t pinned = threads_for("long.bin");
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(pinned, alone);
    EXPECT_GT(threads_for("long.bin"), alone);
}

}  // namespace
