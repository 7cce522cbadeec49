// Inputs past 4 GiB, where 32-bit counts of bytes, offsets or sizes would
// wrap: one file in per-file mode, segments in merge mode. The files are
// sparse, with patterned data at their ends and across the 4 GiB mark, and
// every digest is held against python3's hashlib and zlib. They take
// minutes, not seconds: ctest gives them the label "large" and a long time
// limit (tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/merge_expected.h"

namespace {

using namespace merge_expected;

constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;

// A sparse file of `size` bytes with `pattern_bytes` written at each offset.
void write_sparse(const std::string& path, std::uint64_t size, const std::vector<std::uint64_t>& offsets) {
    { std::ofstream create(path, std::ios::binary); }
    std::filesystem::resize_file(path, size);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    for (std::uint64_t offset : offsets) {
        std::vector<std::uint8_t> data = pattern_bytes(static_cast<std::size_t>(std::min<std::uint64_t>(4096, size - offset)),
                                                       static_cast<std::uint32_t>(offset));
        file.seekp(static_cast<std::streamoff>(offset));
        file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    if (!file) throw std::runtime_error("cannot write " + path);
}

TEST(LargeInput, FilePastFourGibibytesInPerFileMode) {
    std::string dir = make_temp_dir();
    std::string path = dir + "/big.dd";
    const std::uint64_t size = kFourGiB + 70001;
    write_sparse(path, size, {0, kFourGiB / 2, kFourGiB - 2048, size - 4096});
    ReferenceDigests d = reference_digests_of_file(path);
    RunResult run = run_segmatch({"-f", path, "-C", "-256", "-384", "-512"});
    EXPECT_EQ(run.out, text_stream(file_block(shown_path(path), d, kAllDigests)));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    std::filesystem::remove_all(dir);
}

// Each segment's MD5 and the CRC-32, MD5 and SHA-1 of all of them joined,
// in one python3 pass.
std::vector<std::string> python_segment_and_stream_digests(const std::vector<std::string>& paths) {
    std::string script =
        "import hashlib,sys,zlib\n"
        "w=hashlib.md5(); s=hashlib.sha1(); c=0\n"
        "for p in sys.argv[1:]:\n"
        "  m=hashlib.md5(); f=open(p,'rb')\n"
        "  for b in iter(lambda:f.read(1<<22),b''):\n"
        "    m.update(b); w.update(b); s.update(b); c=zlib.crc32(b,c)\n"
        "  print(m.hexdigest().upper())\n"
        "print('%08X'%c); print(w.hexdigest().upper()); print(s.hexdigest().upper())\n";
    setenv("SEGMATCH_LARGE_SCRIPT", script.c_str(), 1);
    std::string command = "python3 -c \"$SEGMATCH_LARGE_SCRIPT\"";
    for (const std::string& p : paths) command += " '" + p + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::vector<std::string> lines;
    char line[256];
    while (pipe && std::fgets(line, sizeof line, pipe)) lines.emplace_back(line, std::strlen(line) - 1);
    if (pipe) pclose(pipe);
    if (lines.size() != paths.size() + 3) throw std::runtime_error("python3 gave no digests");
    return lines;
}

TEST(LargeInput, SegmentsPastFourGibibytesInMergeMode) {
    std::string dir = make_temp_dir();
    const std::vector<std::pair<std::string, std::uint64_t>> segments = {
        // Two of one size, as an imaging tool cuts them; the stream passes
        // 4 GiB inside the second.
        {"disk.001", kFourGiB / 2 + 7},
        {"disk.002", kFourGiB / 2 + 7},
        {"disk.003", 10},
    };
    std::vector<std::string> paths;
    for (const auto& [name, size] : segments) {
        paths.push_back(dir + "/" + name);
        write_sparse(paths.back(), size, {0, size > 8192 ? size - 4096 : 0});
    }
    std::vector<std::string> digests = python_segment_and_stream_digests(paths);
    RunResult run = run_segmatch({"-m", dir + "/disk.*", "-C"});

    std::string report, status = status_head(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
        report += segment_line(segments[i].first, digests[i]);
        status += status_line(segments[i].first, segments[i].second) + kMaskedStart + kMaskedElapsed +
                  status_mark(Mark::kNone, static_cast<int>(segments.size() - i - 1));
    }
    report += "\n CRC:       " + digests[3] + "\nFINAL MD5" + blanks(21) + " |  " + digests[4] + "\nFINAL SHA" +
              blanks(21) + " |  " + digests[5] + "\n";
    EXPECT_EQ(run.out, text_stream(report));
    EXPECT_EQ(mask_clock(run.err), text_stream(status + status_tail()));
    EXPECT_NE(status.find("2,147,483,655"), std::string::npos);
    EXPECT_EQ(run.status, 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
