#include "digest/dispatch.h"

#include <vector>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

struct CpuFeatures {
    bool ssse3 = false;
    bool sse41 = false;
    bool pclmul = false;
    bool sha = false;
    bool avx2 = false;
    bool bmi = false;  // BMI1 and BMI2
    bool avx512 = false;  // F, BW and VL, with the OS saving the ZMM state
    bool vpclmul = false;
    bool intel = false;  // the maker's name in CPUID; the kernels' costs differ by maker
};

#if defined(__x86_64__)

__attribute__((target("xsave"))) unsigned long long read_xcr0() {
    return _xgetbv(0);
}

CpuFeatures detect_cpu() {
    CpuFeatures cpu;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return cpu;
    cpu.intel = ebx == 0x756E6547 && edx == 0x49656E69 && ecx == 0x6C65746E;  // "GenuineIntel"
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return cpu;
    cpu.pclmul = ecx & (1u << 1);
    cpu.ssse3 = ecx & (1u << 9);
    cpu.sse41 = ecx & (1u << 19);
    const bool os_saves_ymm = (ecx & (1u << 27)) && (ecx & (1u << 28)) && (read_xcr0() & 0x6) == 0x6;
    const bool os_saves_zmm = os_saves_ymm && (read_xcr0() & 0xE6) == 0xE6;

    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return cpu;
    cpu.sha = ebx & (1u << 29);
    cpu.avx2 = os_saves_ymm && (ebx & (1u << 5));
    cpu.bmi = (ebx & (1u << 3)) && (ebx & (1u << 8));
    const bool avx512_fbwvl = (ebx & (1u << 16)) && (ebx & (1u << 30)) && (ebx & (1u << 31));
    cpu.avx512 = os_saves_zmm && avx512_fbwvl;
    cpu.vpclmul = os_saves_ymm && (ecx & (1u << 10));
    return cpu;
}

#else

CpuFeatures detect_cpu() {
    return {};
}

#endif

const CpuFeatures& cpu_features() {
    static const CpuFeatures cpu = detect_cpu();
    return cpu;
}

template <class Fn>
using KernelList = std::vector<Kernel<Fn>>;

// A kernel's processor time per byte relative to the portable MD5 kernel,
// from the engine benchmark on a 2-core AMD EPYC and a 2-core Intel Xeon
// (with SHA-NI and AVX-512). The two makers' cores differ most where the
// kernels overlap chains: an Intel core runs SHA-NI and the interleaved MD5
// chains with less to spare, so there two digests on two cores often beat
// one joint pass. Other makers' cores get the AMD figures.
double cost(double amd, double intel) {
    return cpu_features().intel ? intel : amd;
}

// What every kernel on the SHA extensions needs.
[[maybe_unused]] bool has_sha_ni(const CpuFeatures& cpu) {
    return cpu.sha && cpu.ssse3 && cpu.sse41;
}

KernelList<Md5Blocks> list_md5_kernels() {
    return {{"portable", md5_blocks_portable, cost(1, 1)}};
}

KernelList<Sha1Blocks> list_sha1_kernels() {
    KernelList<Sha1Blocks> kernels{{"portable", sha1_blocks_portable, cost(1.42, 2.41)}};
#if defined(__x86_64__)
    const CpuFeatures& cpu = cpu_features();
    if (has_sha_ni(cpu)) kernels.push_back({"sha-ni", sha1_blocks_sha_ni, cost(0.42, 0.5)});
#endif
    return kernels;
}

KernelList<Sha256Blocks> list_sha256_kernels() {
    KernelList<Sha256Blocks> kernels{{"portable", sha256_blocks_portable, cost(2.58, 3.99)}};
#if defined(__x86_64__)
    const CpuFeatures& cpu = cpu_features();
    if (has_sha_ni(cpu)) kernels.push_back({"sha-ni", sha256_blocks_sha_ni, cost(0.44, 0.49)});
#endif
    return kernels;
}

KernelList<Sha512Blocks> list_sha512_kernels() {
    KernelList<Sha512Blocks> kernels{{"portable", sha512_blocks_portable, cost(1.6, 2.54)}};
#if defined(__x86_64__)
    const CpuFeatures& cpu = cpu_features();
    if (cpu.avx2 && cpu.bmi) {
        kernels.push_back({"avx2", sha512_blocks_avx2, cost(0.8, 1.53)});
        if (cpu.avx512) kernels.push_back({"avx512", sha512_blocks_avx512, cost(0.77, 1.37)});
    }
#endif
    return kernels;
}

KernelList<Crc32Kernel> list_crc32_kernels() {
    KernelList<Crc32Kernel> kernels{{"slice16", crc32_portable, cost(0.16, 0.26)}};
#if defined(__x86_64__)
    const CpuFeatures& cpu = cpu_features();
    if (cpu.pclmul) {
        kernels.push_back({"pclmul", crc32_pclmul, cost(0.056, 0.035)});
        if (cpu.vpclmul && cpu.avx2) kernels.push_back({"vpclmul-avx2", crc32_vpclmul_avx2, cost(0.03, 0.016)});
        if (cpu.vpclmul && cpu.avx512) kernels.push_back({"vpclmul-avx512", crc32_vpclmul_avx512, cost(0.016, 0.012)});
    }
#endif
    return kernels;
}

KernelList<JointMd5Sha1Blocks> list_joint_md5_sha1_kernels() {
    KernelList<JointMd5Sha1Blocks> kernels{{"portable", joint_md5_sha1_blocks_portable, cost(1.32, 2.36)}};
#if defined(__x86_64__)
    if (has_sha_ni(cpu_features())) kernels.push_back({"sha-ni", joint_md5_sha1_blocks_sha_ni, cost(1, 1.28)});
#endif
    return kernels;
}

KernelList<JointMd5Sha256Blocks> list_joint_md5_sha256_kernels() {
    KernelList<JointMd5Sha256Blocks> kernels{{"portable", joint_md5_sha256_blocks_portable, cost(2.32, 4.67)}};
#if defined(__x86_64__)
    if (has_sha_ni(cpu_features())) kernels.push_back({"sha-ni", joint_md5_sha256_blocks_sha_ni, cost(1, 1.11)});
#endif
    return kernels;
}

// The portable kernel is the two passes it stands for (MD5 + SHA-1, then
// SHA-256), and costs their sum. The SHA-NI one is not measured on an Intel
// core yet: there it is costed as those two passes too, so that the thread
// plan keeps to the kernels measured there.
KernelList<JointMd5Sha1Sha256Blocks> list_joint_md5_sha1_sha256_kernels() {
    KernelList<JointMd5Sha1Sha256Blocks> kernels{
        {"portable", joint_md5_sha1_sha256_blocks_portable, cost(3.9, 6.35)}};
#if defined(__x86_64__)
    if (has_sha_ni(cpu_features())) {
        kernels.push_back({"sha-ni", joint_md5_sha1_sha256_blocks_sha_ni, cost(1.03, 1.77)});
    }
#endif
    return kernels;
}

KernelList<JointMd5Md5Sha1Blocks> list_joint_md5_md5_sha1_kernels() {
    KernelList<JointMd5Md5Sha1Blocks> kernels{{"portable", joint_md5_md5_sha1_blocks_portable, cost(1.72, 3.41)}};
#if defined(__x86_64__)
    if (has_sha_ni(cpu_features())) kernels.push_back({"sha-ni", joint_md5_md5_sha1_blocks_sha_ni, cost(1.15, 1.89)});
#endif
    return kernels;
}

KernelList<JointSha384Sha512Blocks> list_joint_sha384_sha512_kernels() {
    KernelList<JointSha384Sha512Blocks> kernels{{"portable", joint_sha384_sha512_blocks_portable, cost(2.56, 3.99)}};
#if defined(__x86_64__)
    const CpuFeatures& cpu = cpu_features();
    if (cpu.avx2 && cpu.bmi) {
        kernels.push_back({"avx2", joint_sha384_sha512_blocks_avx2, cost(1.62, 3.08)});
        if (cpu.avx512) kernels.push_back({"avx512", joint_sha384_sha512_blocks_avx512, cost(1.15, 1.64)});
    }
#endif
    return kernels;
}

KernelList<PairedMd5Sha1Blocks> list_paired_md5_sha1_kernels() {
    KernelList<PairedMd5Sha1Blocks> kernels{{"portable", paired_md5_sha1_blocks_portable, cost(1.32, 2.39)}};
#if defined(__x86_64__)
    if (has_sha_ni(cpu_features())) kernels.push_back({"sha-ni", paired_md5_sha1_blocks_sha_ni, cost(0.64, 1.17)});
#endif
    return kernels;
}

// The cost is per byte of all sixteen lanes: on the EPYC the AVX-512 kernel
// hashes 6.4 times the bytes of one scalar chain in the same time. It is
// not measured on an Intel core yet; there it is costed at half a chain,
// which keeps the lanes wherever a core has AVX-512 (whatever the figure,
// only the thread plan and the speed depend on it).
KernelList<Md5LanesBlocks> list_md5_lanes_kernels() {
    KernelList<Md5LanesBlocks> kernels{{"portable", md5_lanes_blocks_portable, cost(1, 1)}};
#if defined(__x86_64__)
    if (cpu_features().avx512) kernels.push_back({"avx512", md5_lanes_blocks_avx512, cost(0.16, 0.5)});
#endif
    return kernels;
}

// The lists are ordered from portable to fastest, so the last entry is the
// one to run unless the build asks for portable kernels only.
template <class Fn>
Kernel<Fn> pick(std::span<const Kernel<Fn>> kernels) {
#if defined(SEGMATCH_PORTABLE_ONLY)
    return kernels.front();
#else
    return kernels.back();
#endif
}

DigestKernels& kernel_slots() {
    static DigestKernels kernels{pick(md5_kernels()),
                                 pick(sha1_kernels()),
                                 pick(sha256_kernels()),
                                 pick(sha512_kernels()),
                                 pick(crc32_kernels()),
                                 pick(joint_md5_sha1_kernels()),
                                 pick(joint_md5_sha256_kernels()),
                                 pick(joint_md5_sha1_sha256_kernels()),
                                 pick(joint_md5_md5_kernels()),
                                 pick(joint_md5_md5_sha1_kernels()),
                                 pick(joint_sha384_sha512_kernels()),
                                 pick(paired_md5_sha1_kernels()),
                                 pick(md5_lanes_kernels())};
    return kernels;
}

}  // namespace

const DigestKernels& digest_kernels() {
    return kernel_slots();
}

std::span<const Kernel<Md5Blocks>> md5_kernels() {
    static const KernelList<Md5Blocks> kernels = list_md5_kernels();
    return kernels;
}

std::span<const Kernel<Sha1Blocks>> sha1_kernels() {
    static const KernelList<Sha1Blocks> kernels = list_sha1_kernels();
    return kernels;
}

std::span<const Kernel<Sha256Blocks>> sha256_kernels() {
    static const KernelList<Sha256Blocks> kernels = list_sha256_kernels();
    return kernels;
}

std::span<const Kernel<Sha512Blocks>> sha512_kernels() {
    static const KernelList<Sha512Blocks> kernels = list_sha512_kernels();
    return kernels;
}

std::span<const Kernel<Crc32Kernel>> crc32_kernels() {
    static const KernelList<Crc32Kernel> kernels = list_crc32_kernels();
    return kernels;
}

std::span<const Kernel<JointMd5Sha1Blocks>> joint_md5_sha1_kernels() {
    static const KernelList<JointMd5Sha1Blocks> kernels = list_joint_md5_sha1_kernels();
    return kernels;
}

std::span<const Kernel<JointMd5Sha256Blocks>> joint_md5_sha256_kernels() {
    static const KernelList<JointMd5Sha256Blocks> kernels = list_joint_md5_sha256_kernels();
    return kernels;
}

std::span<const Kernel<JointMd5Sha1Sha256Blocks>> joint_md5_sha1_sha256_kernels() {
    static const KernelList<JointMd5Sha1Sha256Blocks> kernels = list_joint_md5_sha1_sha256_kernels();
    return kernels;
}

std::span<const Kernel<JointMd5Md5Blocks>> joint_md5_md5_kernels() {
    // On Intel the kernel alone measures 1.37, but merge runs, the one place
    // it is used, go faster with it beside SHA-1 than with MD5 + SHA-1 beside
    // a lone MD5 (1.69 s against 1.79 s over 512 segments of 1 MiB): the
    // figure is the one those runs bear out.
    static const KernelList<JointMd5Md5Blocks> kernels{{"portable", joint_md5_md5_blocks_portable, cost(1.05, 1.30)}};
    return kernels;
}

std::span<const Kernel<JointMd5Md5Sha1Blocks>> joint_md5_md5_sha1_kernels() {
    static const KernelList<JointMd5Md5Sha1Blocks> kernels = list_joint_md5_md5_sha1_kernels();
    return kernels;
}

std::span<const Kernel<JointSha384Sha512Blocks>> joint_sha384_sha512_kernels() {
    static const KernelList<JointSha384Sha512Blocks> kernels = list_joint_sha384_sha512_kernels();
    return kernels;
}

std::span<const Kernel<PairedMd5Sha1Blocks>> paired_md5_sha1_kernels() {
    static const KernelList<PairedMd5Sha1Blocks> kernels = list_paired_md5_sha1_kernels();
    return kernels;
}

std::span<const Kernel<Md5LanesBlocks>> md5_lanes_kernels() {
    static const KernelList<Md5LanesBlocks> kernels = list_md5_lanes_kernels();
    return kernels;
}

double DigestKernels::cost_of(HashAlgorithm algorithm) const {
    switch (algorithm) {
    case HashAlgorithm::kCrc32: return crc32.cost;
    case HashAlgorithm::kMd5: return md5.cost;
    case HashAlgorithm::kSha1: return sha1.cost;
    case HashAlgorithm::kSha256: return sha256.cost;
    case HashAlgorithm::kSha384:
    case HashAlgorithm::kSha512: return sha512.cost;
    }
    return 0;
}

ScopedKernels::ScopedKernels(const DigestKernels& pinned) : saved_(kernel_slots()) {
    kernel_slots() = pinned;
}

ScopedKernels::~ScopedKernels() {
    kernel_slots() = saved_;
}
