// The MD5 of several byte strings at once: their whole blocks go through
// the lanes kernel side by side, then each string's tail and padding on
// its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "digest/dispatch.h"
#include "digest/md5.h"

// The MD5 texts of `lengths.size()` strings (at most kMd5Lanes), string i
// being lengths[i] bytes at data + i * stride. stride * 15 must fit in 31
// bits. Few strings go through the single-chain kernel one by one, where
// that costs less than a lanes pass.
std::vector<Md5Text> md5_of_lanes(const std::uint8_t* data, std::size_t stride, std::span<const std::size_t> lengths);

// Whether the lanes kernel hashes a string in less processor time than the
// single-chain kernel does when all its lanes are in use.
bool md5_lanes_pay(const DigestKernels& kernels);
