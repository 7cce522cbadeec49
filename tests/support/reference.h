// Digests from an implementation that is not ours: Python's hashlib and zlib.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Upper-case hex digest of `data` for "md5", "sha1", "sha256", "sha384",
// "sha512" or "crc32" (8 digits), computed by python3.
std::string reference_digest(const std::string& algorithm, const std::vector<std::uint8_t>& data);


// The MD5 of each file, from one run of python3.
std::vector<std::string> reference_md5s_of_files(const std::vector<std::string>& paths);

// All six digests of a file in one pass of python3.
struct ReferenceDigests {
    std::string crc32, md5, sha1, sha256, sha384, sha512;
};
ReferenceDigests reference_digests_of_file(const std::string& path);
ReferenceDigests reference_digests_of(const std::vector<std::uint8_t>& data);
// All six digests of each input, from one run of python3.
std::vector<ReferenceDigests> reference_digests_of_each(const std::vector<std::vector<std::uint8_t>>& inputs);

// Upper-case hex digests of byte ranges [first, second) of a file, from one
// run of python3: for each range, one digest per algorithm named ("md5",
// "sha1", "sha256", "sha384", "sha512"), in the order named.
std::vector<std::vector<std::string>> reference_digests_of_ranges(
    const std::string& path, const std::vector<std::string>& algorithms,
    const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges);

// Deterministic pseudo-random bytes for test inputs.
std::vector<std::uint8_t> pattern_bytes(std::size_t length, std::uint32_t seed);

// A fresh empty directory under the system's temporary area.
std::string make_temp_dir();
void write_file(const std::string& path, const std::vector<std::uint8_t>& data);
void write_text(const std::string& path, const std::string& text);
std::string read_text(const std::string& path);
