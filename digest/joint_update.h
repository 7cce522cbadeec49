// Several digests of one stream fed the same bytes in one pass of a kernel
// that runs their chains side by side (dispatch.h says which): MD5 beside
// SHA-1, SHA-256 or both, two MD5 chains (a segment's and the whole stream's),
// both of those beside SHA-1, and SHA-384 beside SHA-512. Each call leaves
// the states exactly as the single updates one after the other would,
// whatever they hold: two MD5 streams whose block boundaries fall at
// different places (a segment that started off a 64-byte boundary of the
// whole stream) simply get the single updates.
#pragma once

#include <cstddef>

#include "digest/md5.h"
#include "digest/sha1.h"
#include "digest/sha256.h"
#include "digest/sha512.h"

void joint_md5_sha1_update(Md5State& md5, Sha1State& sha1, const void* data, std::size_t length);
void joint_md5_sha256_update(Md5State& md5, Sha256State& sha256, const void* data, std::size_t length);
void joint_md5_sha1_sha256_update(Md5State& md5, Sha1State& sha1, Sha256State& sha256, const void* data,
                                  std::size_t length);
void joint_md5_md5_update(Md5State& first, Md5State& second, const void* data, std::size_t length);
// When the two MD5s are out of step, the first still goes with SHA-1: give
// the whole stream's MD5 first and the segment's second.
void joint_md5_md5_sha1_update(Md5State& first, Md5State& second, Sha1State& sha1, const void* data,
                               std::size_t length);
// Two states of the SHA-512 family (one started by sha384_reset, one by
// sha512_reset), fed the same bytes.
void joint_sha384_sha512_update(Sha512State& sha384, Sha512State& sha512, const void* data, std::size_t length);

// Two streams, each with its own MD5 and SHA-1 states fed `length` bytes of
// its own: both MD5 and both SHA-1 chains in one kernel pass where both
// streams stand at a block boundary, else one stream after the other.
void paired_md5_sha1_update(Md5State& md5_a, Sha1State& sha1_a, const void* data_a, Md5State& md5_b, Sha1State& sha1_b,
                            const void* data_b, std::size_t length);
