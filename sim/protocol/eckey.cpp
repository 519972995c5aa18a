/*
 * Wraps mbed TLS P-256 operations behind EcKey, which keeps keys only as byte strings. Each method
 * builds a fresh curve group and number objects, reads the stored scalar or point back in, does
 * its work and writes the result out again. Private scalars are 32 big-endian bytes and public
 * points are 65 uncompressed bytes. Operations that need randomness draw it from a generator owned
 * by the calling thread.
 */
#include "eckey.h"

#include <mbedtls/bignum.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecdh.h>
#include <mbedtls/ecdsa.h>
#include <mbedtls/ecp.h>
#include <mbedtls/entropy.h>
#include <mbedtls/sha256.h>

#include <memory>
#include <stdexcept>

namespace vorsim {

namespace {

// One seeded generator per thread: mbed TLS contexts are not thread-safe.
class Random {
public:
    Random() {
        mbedtls_entropy_init(&entropy_);
        mbedtls_ctr_drbg_init(&drbg_);
        static const unsigned char personal[] = "vorsim";
        if (mbedtls_ctr_drbg_seed(&drbg_, mbedtls_entropy_func, &entropy_, personal,
                                  sizeof personal - 1) != 0) {
            throw std::runtime_error("random generator cannot be seeded");
        }
    }
    ~Random() {
        mbedtls_ctr_drbg_free(&drbg_);
        mbedtls_entropy_free(&entropy_);
    }
    // Matches the mbed TLS random callback signature; `self` is the Random object passed alongside
    // the callback.
    static int generate(void* self, unsigned char* out, size_t size) {
        return mbedtls_ctr_drbg_random(&static_cast<Random*>(self)->drbg_, out, size);
    }

private:
    mbedtls_entropy_context entropy_;
    mbedtls_ctr_drbg_context drbg_;
};

// Created on first use in each thread and kept until that thread ends, so concurrent threads never
// share a DRBG context.
Random& threadRandom() {
    thread_local Random random;
    return random;
}

// RAII holders for the mbed TLS values used below.
struct Group {
    Group() {
        mbedtls_ecp_group_init(&g);
        if (mbedtls_ecp_group_load(&g, MBEDTLS_ECP_DP_SECP256R1) != 0) {
            throw std::runtime_error("curve unavailable");
        }
    }
    ~Group() { mbedtls_ecp_group_free(&g); }
    mbedtls_ecp_group g;
};
struct Mpi {
    Mpi() { mbedtls_mpi_init(&m); }
    ~Mpi() { mbedtls_mpi_free(&m); }
    mbedtls_mpi m;
};
struct Point {
    Point() { mbedtls_ecp_point_init(&p); }
    ~Point() { mbedtls_ecp_point_free(&p); }
    mbedtls_ecp_point p;
};

void check(int rc, const char* what) {
    if (rc != 0) throw std::runtime_error(what);
}

Bytes writePoint(const Group& group, const Point& point) {
    Bytes out(EcKey::kPublicPointSize);
    size_t written = 0;
    check(mbedtls_ecp_point_write_binary(&group.g, &point.p, MBEDTLS_ECP_PF_UNCOMPRESSED, &written,
                                         out.data(), out.size()),
          "point cannot be written");
    out.resize(written);
    return out;
}

// Accepts only the 65-byte uncompressed form starting with 04, and then only if mbed TLS confirms
// the point lies on the curve; other lengths and forms return false before mbed TLS is called.
bool readPoint(const Group& group, const Bytes& bytes, Point& point) {
    if (bytes.size() != EcKey::kPublicPointSize || bytes[0] != 0x04) return false;
    return mbedtls_ecp_point_read_binary(&group.g, &point.p, bytes.data(), bytes.size()) == 0 &&
           mbedtls_ecp_check_pubkey(&group.g, &point.p) == 0;
}

Bytes sha256(const Bytes& message) {
    Bytes digest(32);
    check(mbedtls_sha256_ret(message.data(), message.size(), digest.data(), 0), "sha256");
    return digest;
}

// Left-pads the number with zeros to exactly `size` big-endian bytes, and throws when the number
// needs more bytes.
Bytes writeMpi(const Mpi& mpi, size_t size) {
    Bytes out(size);
    check(mbedtls_mpi_write_binary(&mpi.m, out.data(), out.size()), "number too long");
    return out;
}

}  // namespace

EcKey EcKey::generate() {
    Group group;
    Mpi d;
    Point q;
    check(mbedtls_ecp_gen_keypair(&group.g, &d.m, &q.p, Random::generate, &threadRandom()),
          "key generation");
    return EcKey(writeMpi(d, 32), writePoint(group, q));
}

EcKey EcKey::fromSeed(std::string_view seed) {
    Group group;
    Mpi d, nMinusOne;
    Bytes material(seed.begin(), seed.end());
    // d = 1 + (SHA-256(seed) mod (n - 1)): always a valid scalar.
    const Bytes digest = sha256(material);
    check(mbedtls_mpi_read_binary(&d.m, digest.data(), digest.size()), "scalar");
    // Reducing modulo n - 1 gives 0..n-2, and adding one shifts that to 1..n-1, so a zero scalar
    // cannot occur.
    check(mbedtls_mpi_sub_int(&nMinusOne.m, &group.g.N, 1), "order");
    check(mbedtls_mpi_mod_mpi(&d.m, &d.m, &nMinusOne.m), "scalar");
    check(mbedtls_mpi_add_int(&d.m, &d.m, 1), "scalar");
    Point q;
    // Computes Q = d * G. The random callback only serves mbed TLS's randomized computation, so Q
    // depends on the seed alone.
    check(mbedtls_ecp_mul(&group.g, &q.p, &d.m, &group.g.G, Random::generate, &threadRandom()),
          "public point");
    return EcKey(writeMpi(d, 32), writePoint(group, q));
}

std::optional<EcKey> EcKey::fromPublicPoint(const Bytes& point) {
    Group group;
    Point q;
    if (!readPoint(group, point, q)) return std::nullopt;
    // Keeps the caller's bytes as the public point, since they already passed the on-curve check.
    return EcKey(Bytes(), point);
}

Bytes EcKey::sign(const Bytes& message) const {
    if (!hasPrivate()) throw std::logic_error("signing needs a private key");
    Group group;
    Mpi d, r, s;
    check(mbedtls_mpi_read_binary(&d.m, d_.data(), d_.size()), "scalar");
    const Bytes digest = sha256(message);
    // Deterministic nonces (RFC 6979): the same key signs the same certificate identically.
    check(mbedtls_ecdsa_sign_det_ext(&group.g, &r.m, &s.m, &d.m, digest.data(), digest.size(),
                                     MBEDTLS_MD_SHA256, Random::generate, &threadRandom()),
          "signing");
    // r and s are each padded to 32 bytes with r first, so every signature is 64 bytes.
    Bytes signature = writeMpi(r, 32);
    const Bytes sPart = writeMpi(s, 32);
    signature.insert(signature.end(), sPart.begin(), sPart.end());
    return signature;
}

bool EcKey::verify(const Bytes& message, const Bytes& signature) const {
    // Only the 64-byte r || s form is accepted, and the stored point is validated again before
    // use.
    if (signature.size() != kSignatureSize) return false;
    Group group;
    Point q;
    if (!readPoint(group, q_, q)) return false;
    Mpi r, s;
    if (mbedtls_mpi_read_binary(&r.m, signature.data(), 32) != 0 ||
        mbedtls_mpi_read_binary(&s.m, signature.data() + 32, 32) != 0) {
        return false;
    }
    const Bytes digest = sha256(message);
    return mbedtls_ecdsa_verify(&group.g, digest.data(), digest.size(), &q.p, &r.m, &s.m) == 0;
}

std::optional<Bytes> EcKey::agree(const Bytes& peerPoint) const {
    if (!hasPrivate()) return std::nullopt;
    Group group;
    Point peer;
    // A peer point that is not a valid uncompressed curve point yields nullopt instead of a shared
    // secret.
    if (!readPoint(group, peerPoint, peer)) return std::nullopt;
    Mpi d, z;
    check(mbedtls_mpi_read_binary(&d.m, d_.data(), d_.size()), "scalar");
    if (mbedtls_ecdh_compute_shared(&group.g, &z.m, &peer.p, &d.m, Random::generate,
                                    &threadRandom()) != 0) {
        return std::nullopt;
    }
    // The shared X coordinate is padded to 32 bytes, so a leading zero byte is kept.
    return writeMpi(z, kSharedSecretSize);
}

}  // namespace vorsim
