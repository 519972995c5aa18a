/*
 * Derives BIP-32 private key nodes. HdKeys builds the master node from an HMAC-SHA-512 of the seed
 * under a fixed label, splitting the MAC into key and chain code. derive parses a path and walks
 * it one child at a time from that master. Each child step hashes the parent's private key
 * (hardened) or its compressed public key together with the index, adds the left half to the
 * parent key modulo the curve order, and records depth, parent fingerprint and child number for
 * the xpub. All curve work goes through one lazily created, process-wide libsecp256k1 context.
 */
#include "hdkeys.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <secp256k1.h>

#include <charconv>
#include <stdexcept>

#include "base58check.h"
#include "hashes.h"

namespace vorsim {

namespace {

const Bytes kMasterKeyLabel = {'B', 'i', 't', 'c', 'o', 'i', 'n', ' ', 's', 'e', 'e', 'd'};

// Big-endian: 0x0488B21E becomes the bytes 04 88 B2 1E.
void appendBe32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

Bytes serializePublicKey(const secp256k1_pubkey& key, bool compressed) {
    // The buffer is sized 33 or 65 to match the requested format, so len is already right when the
    // call starts.
    Bytes out(compressed ? 33 : 65);
    size_t len = out.size();
    secp256k1_ec_pubkey_serialize(secp256k1Context(), out.data(), &len, &key,
                                  compressed ? SECP256K1_EC_COMPRESSED : SECP256K1_EC_UNCOMPRESSED);
    return out;
}

// Throws instead of returning a status; callers pass only keys already accepted by nodeFromMac or
// the tweak.
secp256k1_pubkey publicPoint(const Bytes& privateKey) {
    secp256k1_pubkey key;
    if (!secp256k1_ec_pubkey_create(secp256k1Context(), &key, privateKey.data())) {
        throw std::logic_error("invalid private key");
    }
    return key;
}

// Left half the key material, right half the chain code; nullopt when the key is out of range.
std::optional<HdNode> nodeFromMac(const Bytes& mac) {
    HdNode node;
    node.privateKey.assign(mac.begin(), mac.begin() + 32);
    node.chainCode.assign(mac.begin() + 32, mac.end());
    if (!secp256k1_ec_seckey_verify(secp256k1Context(), node.privateKey.data())) {
        return std::nullopt;
    }
    return node;
}

std::optional<HdNode> child(const HdNode& parent, uint32_t index) {
    Bytes data;
    // Both branches give 37 bytes with the index: 0x00 and the 32-byte key, or the 33-byte
    // compressed public key.
    if (index & kHardened) {
        data.push_back(0x00);
        data.insert(data.end(), parent.privateKey.begin(), parent.privateKey.end());
    } else {
        // A non-hardened step needs the parent's publicKey; the constructor sets it on the master
        // and each child step sets it below.
        data = parent.publicKey;
    }
    appendBe32(data, index);
    const Bytes mac = hashes::hmacSha512(parent.chainCode, data);
    auto node = nodeFromMac(mac);
    if (!node) return std::nullopt;
    // child key = IL + parent key (mod n); a zero result is refused by the tweak.
    Bytes key = parent.privateKey;
    if (!secp256k1_ec_seckey_tweak_add(secp256k1Context(), key.data(), node->privateKey.data())) {
        return std::nullopt;
    }
    node->privateKey = std::move(key);
    node->publicKey = serializePublicKey(publicPoint(node->privateKey), true);
    node->depth = static_cast<uint8_t>(parent.depth + 1);
    // Fingerprint: the first four bytes of hash160 of the parent's compressed key, read
    // big-endian.
    const Bytes id = hashes::hash160(parent.publicKey);
    node->parentFingerprint = static_cast<uint32_t>(id[0] << 24 | id[1] << 16 | id[2] << 8 | id[3]);
    node->childNumber = index;
    return node;
}

// 4 version + 1 depth + 4 fingerprint + 4 child number + 32 chain code + 33 key = 78 bytes.
std::string extendedPublicKey(const HdNode& node) {
    Bytes data;
    appendBe32(data, 0x0488B21E);
    data.push_back(node.depth);
    appendBe32(data, node.parentFingerprint);
    appendBe32(data, node.childNumber);
    data.insert(data.end(), node.chainCode.begin(), node.chainCode.end());
    data.insert(data.end(), node.publicKey.begin(), node.publicKey.end());
    return base58CheckEncode(data);
}

// If seeding or drawing fails, randomize is never called and the context stays unblinded.
secp256k1_context* makeContext() {
    secp256k1_context* ctx =
        secp256k1_context_create(SECP256K1_CONTEXT_SIGN | SECP256K1_CONTEXT_VERIFY);
    // Blinding against side channels, seeded from mbed TLS's entropy source.
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    unsigned char blind[32] = {};
    if (mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0) == 0 &&
        mbedtls_ctr_drbg_random(&drbg, blind, sizeof blind) == 0) {
        // Without blinding the context still signs correctly.
        [[maybe_unused]] const int blinded = secp256k1_context_randomize(ctx, blind);
    }
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
    return ctx;
}

}  // namespace

const secp256k1_context_struct* secp256k1Context() {
    // A function-local static is initialized once, thread-safely, on first call, and is never
    // destroyed.
    static const secp256k1_context* const ctx = makeContext();
    return ctx;
}

// Example: "m/44'/0h/5" gives {44|kHardened, 0|kHardened, 5}. "m" alone gives an empty list, which
// derive answers with the master.
std::optional<std::vector<uint32_t>> parseKeyPath(std::string_view path) {
    if (path.empty() || path[0] != 'm') return std::nullopt;
    path.remove_prefix(1);
    std::vector<uint32_t> indexes;
    while (!path.empty()) {
        if (path[0] != '/') return std::nullopt;
        path.remove_prefix(1);
        const size_t end = path.find('/');
        std::string_view level = path.substr(0, end);
        path.remove_prefix(level.size());
        bool hardened = false;
        // The hardening suffix is stripped before parsing, so from_chars sees only digits.
        if (!level.empty() && (level.back() == '\'' || level.back() == 'h')) {
            hardened = true;
            level.remove_suffix(1);
        }
        uint32_t index = 0;
        const auto [ptr, ec] = std::from_chars(level.data(), level.data() + level.size(), index);
        // An empty level ("m/" or "m//"), trailing characters ("1x") or an index of 2^31 or more
        // is refused.
        if (level.empty() || ec != std::errc() || ptr != level.data() + level.size() ||
            index >= kHardened) {
            return std::nullopt;
        }
        indexes.push_back(hardened ? index | kHardened : index);
    }
    return indexes;
}

// Recomputed from the private key; the first byte of the 65-byte form is dropped.
Bytes HdNode::publicKeyUncompressed() const {
    const Bytes full = serializePublicKey(publicPoint(privateKey), false);
    return Bytes(full.begin() + 1, full.end());
}

std::string HdNode::xpub() const { return extendedPublicKey(*this); }

// The master keeps depth, fingerprint and child number at 0. A seed whose MAC gives an
// out-of-range key throws.
HdKeys::HdKeys(Bytes seed) {
    auto master = nodeFromMac(hashes::hmacSha512(kMasterKeyLabel, seed));
    if (!master) throw std::invalid_argument("seed gives no valid master key");
    master->publicKey = serializePublicKey(publicPoint(master->privateKey), true);
    master_ = std::move(*master);
}

std::optional<HdNode> HdKeys::derive(std::string_view path) const {
    const auto indexes = parseKeyPath(path);
    if (!indexes) return std::nullopt;
    return derive(*indexes);
}

// Each step derives from the previous node; any failed child ends the walk with nullopt.
std::optional<HdNode> HdKeys::derive(const std::vector<uint32_t>& indexes) const {
    std::optional<HdNode> node = master_;
    for (uint32_t index : indexes) {
        node = child(*node, index);
        if (!node) return std::nullopt;
    }
    return node;
}

}  // namespace vorsim
