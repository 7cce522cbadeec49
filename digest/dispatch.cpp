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
};

#if defined(__x86_64__)

__attribute__((target("xsave"))) unsigned long long read_xcr0() {
    return _xgetbv(0);
}

CpuFeatures detect_cpu() {
    CpuFeatures cpu;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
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

// What every kernel on the SHA extensions needs.
[[maybe_unused]] bool has_sha_ni(const CpuFeatures& cpu) {
    return cpu.sha && cpu.ssse3 && cpu.sse41;
}

KernelList<Md5Blocks> list_md5_kernels() {
    return {{"portable", md5_blocks_portable, 1.00}};
}

KernelList<Sha1Blocks> list_sha1_kernels() {
    KernelList<Sha1Blocks> kernels{{"portable", sha1_blocks_portable, 1.42}};
#if defined(__x86_64__)
    const CpuFeatures& cpu = cpu_features();
    if (has_sha_ni(cpu)) kernels.push_back({"sha-ni", sha1_blocks_sha_ni, 0.42});
#endif
    return kernels;
}

KernelList<Sha256Blocks> list_sha256_kernels() {
    KernelList<Sha256Blocks> kernels{{"portable", sha256_blocks_portable, 2.58}};
#if defined(__x86_64__)
    const CpuFeatures& cpu = cpu_features();
    if (has_sha_ni(cpu)) kernels.push_back({"sha-ni", sha256_blocks_sha_ni, 0.44});
#endif
    return kernels;
}

KernelList<Sha512Blocks> list_sha512_kernels() {
    KernelList<Sha512Blocks> kernels{{"portable", sha512_blocks_portable, 1.60}};
#if defined(__x86_64__)
    const CpuFeatures& cpu = cpu_features();
    if (cpu.avx2 && cpu.bmi) {
        kernels.push_back({"avx2", sha512_blocks_avx2, 0.80});
        if (cpu.avx512) kernels.push_back({"avx512", sha512_blocks_avx512, 0.77});
    }
#endif
    return kernels;
}

KernelList<Crc32Kernel> list_crc32_kernels() {
    KernelList<Crc32Kernel> kernels{{"slice16", crc32_portable, 0.16}};
#if defined(__x86_64__)
    const CpuFeatures& cpu = cpu_features();
    if (cpu.pclmul) {
        kernels.push_back({"pclmul", crc32_pclmul, 0.056});
        if (cpu.vpclmul && cpu.avx2) kernels.push_back({"vpclmul-avx2", crc32_vpclmul_avx2, 0.03});
        if (cpu.vpclmul && cpu.avx512) kernels.push_back({"vpclmul-avx512", crc32_vpclmul_avx512, 0.016});
    }
#endif
    return kernels;
}

KernelList<JointMd5Sha1Blocks> list_joint_md5_sha1_kernels() {
    KernelList<JointMd5Sha1Blocks> kernels{{"portable", joint_md5_sha1_blocks_portable, 1.32}};
#if defined(__x86_64__)
    if (has_sha_ni(cpu_features())) kernels.push_back({"sha-ni", joint_md5_sha1_blocks_sha_ni, 1.00});
#endif
    return kernels;
}

KernelList<JointMd5Sha256Blocks> list_joint_md5_sha256_kernels() {
    KernelList<JointMd5Sha256Blocks> kernels{{"portable", joint_md5_sha256_blocks_portable, 2.32}};
#if defined(__x86_64__)
    if (has_sha_ni(cpu_features())) kernels.push_back({"sha-ni", joint_md5_sha256_blocks_sha_ni, 1.00});
#endif
    return kernels;
}

KernelList<JointMd5Md5Sha1Blocks> list_joint_md5_md5_sha1_kernels() {
    KernelList<JointMd5Md5Sha1Blocks> kernels{{"portable", joint_md5_md5_sha1_blocks_portable, 1.72}};
#if defined(__x86_64__)
    if (has_sha_ni(cpu_features())) kernels.push_back({"sha-ni", joint_md5_md5_sha1_blocks_sha_ni, 1.15});
#endif
    return kernels;
}

KernelList<JointSha384Sha512Blocks> list_joint_sha384_sha512_kernels() {
    KernelList<JointSha384Sha512Blocks> kernels{{"portable", joint_sha384_sha512_blocks_portable, 2.56}};
#if defined(__x86_64__)
    const CpuFeatures& cpu = cpu_features();
    if (cpu.avx2 && cpu.bmi) {
        kernels.push_back({"avx2", joint_sha384_sha512_blocks_avx2, 1.62});
        if (cpu.avx512) kernels.push_back({"avx512", joint_sha384_sha512_blocks_avx512, 1.15});
    }
#endif
    return kernels;
}

KernelList<PairedMd5Sha1Blocks> list_paired_md5_sha1_kernels() {
    KernelList<PairedMd5Sha1Blocks> kernels{{"portable", paired_md5_sha1_blocks_portable, 1.32}};
#if defined(__x86_64__)
    if (has_sha_ni(cpu_features())) kernels.push_back({"sha-ni", paired_md5_sha1_blocks_sha_ni, 0.64});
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
                                 pick(joint_md5_md5_kernels()),
                                 pick(joint_md5_md5_sha1_kernels()),
                                 pick(joint_sha384_sha512_kernels()),
                                 pick(paired_md5_sha1_kernels())};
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

std::span<const Kernel<JointMd5Md5Blocks>> joint_md5_md5_kernels() {
    static const KernelList<JointMd5Md5Blocks> kernels{{"portable", joint_md5_md5_blocks_portable, 1.05}};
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
