#pragma once
// BIP-32 keys of the token's coin applets, derived from the seed the token is configured with.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"

struct secp256k1_context_struct;

namespace vorsim {

// The BIP-32 test-vector seed: tests can compare keys with published values.
inline const Bytes kTestSeed = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};

inline constexpr uint32_t kHardened = 0x80000000;

// The process-wide libsecp256k1 context for signing and verification (randomized once).
const secp256k1_context_struct* secp256k1Context();

// "m", then "/" and an index per level, hardened with ' or h; nullopt for anything else.
std::optional<std::vector<uint32_t>> parseKeyPath(std::string_view path);

struct HdNode {
    Bytes privateKey;  // 32 bytes
    Bytes chainCode;   // 32 bytes
    Bytes publicKey;   // 33 bytes, compressed
    uint8_t depth = 0;
    uint32_t parentFingerprint = 0;
    uint32_t childNumber = 0;

    // 64 bytes X || Y, without the 04 prefix.
    Bytes publicKeyUncompressed() const;
    // Base58Check of the 78-byte serialization under version 0488B21E.
    std::string xpub() const;
};

class HdKeys {
public:
    explicit HdKeys(Bytes seed = kTestSeed);

    // nullopt for an unparsable path, or for the (vanishingly rare) invalid child key.
    std::optional<HdNode> derive(std::string_view path) const;
    std::optional<HdNode> derive(const std::vector<uint32_t>& indexes) const;
    const HdNode& master() const { return master_; }

private:
    HdNode master_;
};

}  // namespace vorsim
