#include "digest/joint_update.h"

#include "digest/dispatch.h"
#include "digest/md_traits.h"

void joint_md5_sha1_update(Md5State& md5, Sha1State& sha1, const void* data, std::size_t length) {
    md_update_jointly<Md5Traits, Sha1Traits>(digest_kernels().joint_md5_sha1.run, data, length, md5, sha1);
}

void joint_md5_sha256_update(Md5State& md5, Sha256State& sha256, const void* data, std::size_t length) {
    md_update_jointly<Md5Traits, Sha256Traits>(digest_kernels().joint_md5_sha256.run, data, length, md5, sha256);
}

void joint_md5_sha1_sha256_update(Md5State& md5, Sha1State& sha1, Sha256State& sha256, const void* data,
                                  std::size_t length) {
    md_update_jointly<Md5Traits, Sha1Traits, Sha256Traits>(digest_kernels().joint_md5_sha1_sha256.run, data, length,
                                                           md5, sha1, sha256);
}

void joint_md5_md5_update(Md5State& first, Md5State& second, const void* data, std::size_t length) {
    md_update_jointly<Md5Traits, Md5Traits>(digest_kernels().joint_md5_md5.run, data, length, first, second);
}

void joint_md5_md5_sha1_update(Md5State& first, Md5State& second, Sha1State& sha1, const void* data,
                               std::size_t length) {
    if (Md5Traits::pending(first) != Md5Traits::pending(second)) {
        joint_md5_sha1_update(first, sha1, data, length);
        md5_update(second, data, length);
        return;
    }
    md_update_jointly<Md5Traits, Md5Traits, Sha1Traits>(digest_kernels().joint_md5_md5_sha1.run, data, length, first,
                                                        second, sha1);
}

void joint_sha384_sha512_update(Sha512State& sha384, Sha512State& sha512, const void* data, std::size_t length) {
    md_update_jointly<Sha512Traits, Sha512Traits>(digest_kernels().joint_sha384_sha512.run, data, length, sha384,
                                                  sha512);
}

void paired_md5_sha1_update(Md5State& md5_a, Sha1State& sha1_a, const void* data_a, Md5State& md5_b, Sha1State& sha1_b,
                            const void* data_b, std::size_t length) {
    const bool aligned = Md5Traits::pending(md5_a) == 0 && Sha1Traits::pending(sha1_a) == 0 &&
                         Md5Traits::pending(md5_b) == 0 && Sha1Traits::pending(sha1_b) == 0;
    const std::size_t whole = aligned ? length / 64 * 64 : 0;
    if (whole > 0) {
        Md5Traits::count(md5_a, whole);
        Sha1Traits::count(sha1_a, whole);
        Md5Traits::count(md5_b, whole);
        Sha1Traits::count(sha1_b, whole);
        digest_kernels().paired_md5_sha1.run(md5_a.chain, sha1_a.chain, static_cast<const std::uint8_t*>(data_a),
                                             md5_b.chain, sha1_b.chain, static_cast<const std::uint8_t*>(data_b),
                                             whole / 64);
    }
    joint_md5_sha1_update(md5_a, sha1_a, static_cast<const std::uint8_t*>(data_a) + whole, length - whole);
    joint_md5_sha1_update(md5_b, sha1_b, static_cast<const std::uint8_t*>(data_b) + whole, length - whole);
}
