// Which engines feed a stream's digests: each digest on its own, or several
// in one kernel pass. A joint engine spends less processor time than its
// digests one by one (MD5 and SHA-1 together cost about what MD5 alone
// does), but it is one lane of the pipeline, which only one thread can
// run at a time; on several threads the separate engines may finish
// sooner. The plan weighs both with the kernels' costs per byte.
#pragma once

#include <vector>

#include "digest/dispatch.h"
#include "stream/digest_run.h"

// The engines for `threads` threads, each chosen digest fed by exactly one
// of them, with `kernels`' costs. One thread: the least processor time.
// More: the engines finish about together, soonest, and of the plans that
// do so within a few percent, the one that spends the least time.
std::vector<Engine> plan_engines(const DigestChoice& choice, unsigned threads, const DigestKernels& kernels);
