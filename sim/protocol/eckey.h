#pragma once
// A NIST P-256 key: the curve of the device, server and maker keys.

#include <optional>
#include <string_view>

#include "bytes.h"

namespace vorsim {

class EcKey {
public:
    static constexpr size_t kPublicPointSize = 65;  // 04 || X || Y
    static constexpr size_t kSignatureSize = 64;    // r || s
    static constexpr size_t kSharedSecretSize = 32;

    static EcKey generate();
    // The same seed always gives the same key, so separate processes agree on simulated identities.
    static EcKey fromSeed(std::string_view seed);
    // A public-only key; nullopt unless `point` is an uncompressed point on the curve.
    static std::optional<EcKey> fromPublicPoint(const Bytes& point);

    const Bytes& publicPoint() const { return q_; }
    bool hasPrivate() const { return !d_.empty(); }

    // Deterministic ECDSA over SHA-256 of `message`; throws std::logic_error on a public-only key.
    Bytes sign(const Bytes& message) const;
    bool verify(const Bytes& message, const Bytes& signature) const;
    // ECDH: the X coordinate of d * peer; nullopt for an invalid peer point or a public-only key.
    std::optional<Bytes> agree(const Bytes& peerPoint) const;

private:
    EcKey(Bytes d, Bytes q) : d_(std::move(d)), q_(std::move(q)) {}
    Bytes d_;  // 32-byte private scalar, empty for a public-only key
    Bytes q_;
};

}  // namespace vorsim
