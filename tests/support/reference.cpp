#include "tests/support/reference.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace {

std::string run_python(const std::string& algorithm, const std::string& path) {
    // crc32 comes from zlib, everything else from hashlib; both stream the file.
    std::string script =
        "import hashlib,sys,zlib\n"
        "alg,path=sys.argv[1],sys.argv[2]\n"
        "f=open(path,'rb')\n"
        "if alg=='crc32':\n"
        "  c=0\n"
        "  for b in iter(lambda:f.read(1<<20),b''): c=zlib.crc32(b,c)\n"
        "  print('%08X'%c)\n"
        "else:\n"
        "  h=hashlib.new(alg)\n"
        "  for b in iter(lambda:f.read(1<<20),b''): h.update(b)\n"
        "  print(h.hexdigest().upper())\n";
    std::string command = "python3 -c \"$SEGMATCH_REF_SCRIPT\" " + algorithm + " '" + path + "'";
    setenv("SEGMATCH_REF_SCRIPT", script.c_str(), 1);
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run python3");
    char line[256] = {};
    std::string out = std::fgets(line, sizeof line, pipe) ? line : "";
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (out.empty()) throw std::runtime_error("python3 gave no digest for " + path);
    return out;
}

// One line of all six digests per file, from one run of python3.
std::string run_python_all(const std::vector<std::string>& paths) {
    std::string script =
        "import hashlib,sys,zlib\n"
        "for p in sys.argv[1:]:\n"
        " f=open(p,'rb')\n"
        " hs=[hashlib.new(a) for a in ('md5','sha1','sha256','sha384','sha512')]\n"
        " c=0\n"
        " for b in iter(lambda:f.read(1<<20),b''):\n"
        "  c=zlib.crc32(b,c)\n"
        "  [h.update(b) for h in hs]\n"
        " print(' '.join(['%08X'%c]+[h.hexdigest().upper() for h in hs]))\n";
    setenv("SEGMATCH_REF_SCRIPT", script.c_str(), 1);
    std::string command = "python3 -c \"$SEGMATCH_REF_SCRIPT\"";
    for (const std::string& path : paths) command += " '" + path + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run python3");
    std::string out;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

ReferenceDigests read_digests(std::istream& words, const std::string& path) {
    ReferenceDigests d;
    words >> d.crc32 >> d.md5 >> d.sha1 >> d.sha256 >> d.sha384 >> d.sha512;
    if (d.sha512.size() != 128) throw std::runtime_error("python3 gave no digests for " + path);
    return d;
}

}  // namespace

std::vector<std::string> reference_md5s_of_files(const std::vector<std::string>& paths) {
    setenv("SEGMATCH_REF_SCRIPT",
           "import hashlib,sys\n"
           "for p in sys.argv[1:]: print(hashlib.md5(open(p,'rb').read()).hexdigest().upper())\n",
           1);
    std::string command = "python3 -c \"$SEGMATCH_REF_SCRIPT\"";
    for (const std::string& path : paths) command += " '" + path + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run python3");
    std::vector<std::string> digests;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) digests.push_back(std::string(line).substr(0, 32));
    pclose(pipe);
    if (digests.size() != paths.size()) throw std::runtime_error("python3 gave too few digests");
    return digests;
}

ReferenceDigests reference_digests_of_file(const std::string& path) {
    std::istringstream words(run_python_all({path}));
    return read_digests(words, path);
}

std::vector<ReferenceDigests> reference_digests_of_each(const std::vector<std::vector<std::uint8_t>>& inputs) {
    std::string dir = make_temp_dir();
    std::vector<std::string> paths;
    for (const auto& data : inputs) {
        paths.push_back(dir + "/" + std::to_string(paths.size()));
        write_file(paths.back(), data);
    }
    std::istringstream words(run_python_all(paths));
    std::vector<ReferenceDigests> digests;
    for (const std::string& path : paths) {
        digests.push_back(read_digests(words, path));
        std::remove(path.c_str());
    }
    rmdir(dir.c_str());
    return digests;
}

ReferenceDigests reference_digests_of(const std::vector<std::uint8_t>& data) {
    std::string dir = make_temp_dir();
    std::string path = dir + "/data.bin";
    write_file(path, data);
    ReferenceDigests digests = reference_digests_of_file(path);
    std::remove(path.c_str());
    rmdir(dir.c_str());
    return digests;
}

std::string reference_digest(const std::string& algorithm, const std::vector<std::uint8_t>& data) {
    std::string dir = make_temp_dir();
    std::string path = dir + "/data.bin";
    write_file(path, data);
    std::string digest = run_python(algorithm, path);
    std::remove(path.c_str());
    rmdir(dir.c_str());
    return digest;
}

std::vector<std::vector<std::string>> reference_digests_of_ranges(
    const std::string& path, const std::vector<std::string>& algorithms,
    const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) {
    // The ranges come on standard input, one "first last" pair a line.
    std::string names;
    for (const std::string& algorithm : algorithms) names += (names.empty() ? "" : ",") + algorithm;
    setenv("SEGMATCH_REF_SCRIPT",
           "import hashlib,sys\n"
           "data=open(sys.argv[1],'rb').read()\n"
           "for r in sys.stdin:\n"
           "  b,e=map(int,r.split())\n"
           "  print(' '.join(hashlib.new(a,data[b:e]).hexdigest().upper() for a in sys.argv[2].split(',')))\n",
           1);
    std::string dir = make_temp_dir();
    std::string list = dir + "/ranges.txt";
    std::string text;
    for (const auto& [first, second] : ranges) text += std::to_string(first) + " " + std::to_string(second) + "\n";
    write_text(list, text);
    std::string command = "python3 -c \"$SEGMATCH_REF_SCRIPT\" '" + path + "' " + names + " < '" + list + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run python3");
    std::vector<std::vector<std::string>> digests;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string word; words >> word;) row.push_back(word);
        digests.push_back(row);
    }
    pclose(pipe);
    std::remove(list.c_str());
    rmdir(dir.c_str());
    if (digests.size() != ranges.size()) throw std::runtime_error("python3 gave too few digests");
    return digests;
}

std::vector<std::uint8_t> pattern_bytes(std::size_t length, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(length);
    std::uint64_t x = 0x9E3779B97F4A7C15ull ^ seed;
    for (auto& b : bytes) {
        x ^= x << 13;  // xorshift64
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<std::uint8_t>(x >> 32);
    }
    return bytes;
}

std::string make_temp_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/segmatch-test-XXXXXX";
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    return templ;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void write_text(const std::string& path, const std::string& text) {
    write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
