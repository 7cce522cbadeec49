#include "stream/engine_plan.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

#include "digest/algorithms.h"
#include "digest/md5_lanes.h"

namespace {

using DigestSet = unsigned;  // one bit per engine that feeds one digest

constexpr DigestSet digest_bit(Engine single) { return 1u << static_cast<unsigned>(single); }
constexpr DigestSet whole_bit(HashAlgorithm algorithm) { return digest_bit(engine_of(algorithm)); }

struct EngineDigests {
    Engine engine;
    DigestSet digests;
};

constexpr std::size_t kSingleEngines = static_cast<std::size_t>(Engine::kJointMd5Sha1);

// Every engine with the digests it feeds: those that feed one digest, in
// order, then the joint ones.
constexpr auto kEngines = [] {
    using enum HashAlgorithm;
    const EngineDigests joint[] = {
        {Engine::kJointMd5Sha1, whole_bit(kMd5) | whole_bit(kSha1)},
        {Engine::kJointMd5Sha256, whole_bit(kMd5) | whole_bit(kSha256)},
        {Engine::kJointMd5Sha1Sha256, whole_bit(kMd5) | whole_bit(kSha1) | whole_bit(kSha256)},
        {Engine::kJointMd5Md5, whole_bit(kMd5) | digest_bit(Engine::kSegmentMd5)},
        {Engine::kJointMd5Md5Sha1, whole_bit(kMd5) | digest_bit(Engine::kSegmentMd5) | whole_bit(kSha1)},
        {Engine::kJointSha384Sha512, whole_bit(kSha384) | whole_bit(kSha512)},
        {Engine::kJointWindowSha1, digest_bit(Engine::kWindow) | whole_bit(kSha1)},
    };
    std::array<EngineDigests, kSingleEngines + std::size(joint)> engines{};
    for (std::size_t i = 0; i < kSingleEngines; ++i) {
        const auto single = static_cast<Engine>(i);
        engines[i] = {single, digest_bit(single)};
    }
    std::copy(std::begin(joint), std::end(joint), engines.begin() + kSingleEngines);
    return engines;
}();

DigestSet digests_of(Engine engine) {
    for (const EngineDigests& known : kEngines) {
        if (known.engine == engine) return known.digests;
    }
    return 0;
}

DigestSet chosen_digests(const DigestChoice& choice) {
    DigestSet set = 0;
    for (const AlgorithmRow& row : kAlgorithmTable) {
        if (choice.computes(row.algorithm)) set |= whole_bit(row.algorithm);
    }
    if (choice.segments) set |= digest_bit(Engine::kSegmentMd5);
    if (choice.windows) set |= digest_bit(Engine::kWindow);
    return set;
}

// A window's MD5: one chain of its own, or a lane of a lanes pass plus the
// copy of its bytes into the lane (about 0.08 of an MD5 chain's time).
double window_md5_cost(const DigestKernels& kernels) {
    return md5_lanes_pay(kernels) ? kernels.md5_lanes.cost + 0.08 : kernels.md5.cost;
}

double cost_of(Engine engine, const DigestKernels& kernels) {
    if (std::optional<HashAlgorithm> algorithm = algorithm_of(engine)) return kernels.cost_of(*algorithm);
    switch (engine) {
    case Engine::kSegmentMd5: return kernels.md5.cost;
    // Windows are digested with MD5 wherever the log gives it.
    case Engine::kWindow: return window_md5_cost(kernels);
    case Engine::kJointMd5Sha1: return kernels.joint_md5_sha1.cost;
    case Engine::kJointMd5Sha256: return kernels.joint_md5_sha256.cost;
    case Engine::kJointMd5Sha1Sha256: return kernels.joint_md5_sha1_sha256.cost;
    case Engine::kJointMd5Md5: return kernels.joint_md5_md5.cost;
    case Engine::kJointMd5Md5Sha1: return kernels.joint_md5_md5_sha1.cost;
    case Engine::kJointSha384Sha512: return kernels.joint_sha384_sha512.cost;
    case Engine::kJointWindowSha1:
        if (md5_lanes_pay(kernels)) return kernels.sha1.cost + window_md5_cost(kernels);
        return kernels.joint_md5_sha1.cost;
    }
    return 0;
}

// Calls visit(engines) for every way of feeding each digest of `left` by
// exactly one engine: the lowest digest left goes to each engine that
// feeds it and nothing outside `left`, and so on.
template <class Visit>
void each_plan(DigestSet left, std::vector<Engine>& engines, Visit& visit) {
    if (left == 0) {
        visit(engines);
        return;
    }
    const DigestSet lowest = left & (~left + 1);
    for (const EngineDigests& candidate : kEngines) {
        if (!(candidate.digests & lowest) || (candidate.digests & ~left)) continue;
        engines.push_back(candidate.engine);
        each_plan(left & ~candidate.digests, engines, visit);
        engines.pop_back();
    }
}

struct Estimate {
    double wall = 0;  // per byte, on `threads` threads
    double cpu = 0;   // per byte, all threads together
};

// The pipeline hands each engine to whichever thread is free, so a run
// takes about its slowest engine or its whole work spread over the
// threads, whichever is more.
Estimate estimate(const std::vector<Engine>& engines, unsigned threads, const DigestKernels& kernels) {
    Estimate e;
    double slowest = 0;
    for (Engine engine : engines) {
        const double cost = cost_of(engine, kernels);
        e.cpu += cost;
        slowest = std::max(slowest, cost);
    }
    const auto sharing = static_cast<double>(std::min<std::size_t>(std::max(threads, 1u), engines.size()));
    e.wall = std::max(slowest, e.cpu / sharing);
    return e;
}

// A plan this much slower than the quickest still wins when it spends less
// processor time: the costs are measured to a few percent, and the time
// saved goes to whatever else runs on the machine.
constexpr double kWallTolerance = 1.05;

using Plan = std::pair<std::vector<Engine>, Estimate>;

// Of two plans that spend the same time, the one with fewer engines: fewer
// lanes for the workers to hand each chunk through.
bool spends_less(const Plan& plan, const Plan& than) {
    constexpr double kSame = 1e-9;
    if (plan.second.cpu < than.second.cpu - kSame) return true;
    return plan.second.cpu < than.second.cpu + kSame && plan.first.size() < than.first.size();
}

}  // namespace

bool engine_feeds(Engine engine, Engine digest) {
    return engine == digest || (digests_of(engine) & digest_bit(digest)) != 0;
}

std::vector<Engine> plan_engines(const DigestChoice& choice, unsigned threads, const DigestKernels& kernels) {
    std::vector<Plan> plans;
    std::vector<Engine> engines;
    auto keep = [&](const std::vector<Engine>& plan) { plans.emplace_back(plan, estimate(plan, threads, kernels)); };
    each_plan(chosen_digests(choice), engines, keep);
    double quickest = plans.front().second.wall;
    for (const auto& plan : plans) quickest = std::min(quickest, plan.second.wall);
    const Plan* best = nullptr;
    for (const auto& plan : plans) {
        if (plan.second.wall > quickest * kWallTolerance) continue;
        if (!best || spends_less(plan, *best)) best = &plan;
    }
    return best->first;
}
