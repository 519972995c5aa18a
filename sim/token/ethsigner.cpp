/*
 * Builds EIP-155 transactions and their signatures with libsecp256k1 and Keccak-256. encodedFields
 * gives the six RLP-encoded fields that both signingPayload and sign start from. The payload adds
 * chain id, 0, 0 for hashing, while the signed form adds v, r and s instead. publicKeyOf and
 * addressOf derive the uncompressed public key and its 20-byte address.
 */
#include "ethsigner.h"

#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <array>

#include "hdkeys.h"
#include "keccak256.h"
#include "rlp.h"

namespace vorsim::eth {

namespace {

// A key must be 32 bytes and a nonzero scalar below the curve order, as secp256k1_ec_seckey_verify
// checks.
bool validKey(const Bytes& privateKey) {
    return privateKey.size() == 32 &&
           secp256k1_ec_seckey_verify(secp256k1Context(), privateKey.data());
}

std::vector<Bytes> encodedFields(const Transaction& tx) {
    return {rlp::encodeInteger(tx.nonce),    rlp::encodeInteger(tx.gasPrice),
            rlp::encodeInteger(tx.gasLimit), rlp::encodeString(tx.to),
            rlp::encodeInteger(tx.value),    rlp::encodeString(tx.data)};
}

}  // namespace

Bytes signingPayload(const Transaction& tx) {
    std::vector<Bytes> fields = encodedFields(tx);
    fields.push_back(rlp::encodeInteger(tx.chainId));
    fields.push_back(rlp::encodeInteger(uint64_t{0}));
    fields.push_back(rlp::encodeInteger(uint64_t{0}));
    return rlp::encodeList(fields);
}

Bytes signingHash(const Transaction& tx) { return keccak256(signingPayload(tx)); }

std::optional<Bytes> sign(const Transaction& tx, const Bytes& privateKey) {
    const secp256k1_context* ctx = secp256k1Context();
    if (!validKey(privateKey)) return std::nullopt;
    const Bytes hash = signingHash(tx);
    secp256k1_ecdsa_recoverable_signature signature;
    if (!secp256k1_ecdsa_sign_recoverable(ctx, &signature, hash.data(), privateKey.data(), nullptr,
                                          nullptr)) {
        return std::nullopt;
    }
    // The compact form is r then s, 32 bytes each, and recoveryId is 0 to 3.
    std::array<uint8_t, 64> compact;
    int recoveryId = 0;
    secp256k1_ecdsa_recoverable_signature_serialize_compact(ctx, compact.data(), &recoveryId,
                                                            &signature);
    std::vector<Bytes> fields = encodedFields(tx);
    // For example, chain id 1 with recovery id 1 gives v = 2 + 35 + 1 = 38.
    fields.push_back(rlp::encodeInteger(tx.chainId * 2 + 35 + static_cast<uint64_t>(recoveryId)));
    fields.push_back(rlp::encodeInteger(Bytes(compact.begin(), compact.begin() + 32)));
    fields.push_back(rlp::encodeInteger(Bytes(compact.begin() + 32, compact.end())));
    return rlp::encodeList(fields);
}

std::optional<Bytes> publicKeyOf(const Bytes& privateKey) {
    const secp256k1_context* ctx = secp256k1Context();
    secp256k1_pubkey key;
    if (!validKey(privateKey) || !secp256k1_ec_pubkey_create(ctx, &key, privateKey.data())) {
        return std::nullopt;
    }
    Bytes out(65);
    size_t length = out.size();
    secp256k1_ec_pubkey_serialize(ctx, out.data(), &length, &key, SECP256K1_EC_UNCOMPRESSED);
    return out;
}

Bytes addressOf(const Bytes& uncompressedPublicKey) {
    // Drops the leading 04 byte, so only the 64 bytes of X || Y are hashed; the caller must pass
    // the 65-byte uncompressed form.
    const Bytes hash =
        keccak256(Bytes(uncompressedPublicKey.begin() + 1, uncompressedPublicKey.end()));
    return Bytes(hash.end() - 20, hash.end());
}

}  // namespace vorsim::eth
