/*
 * Acts as a node receiving a raw signed legacy transaction. It decodes the RLP list and checks
 * canonical fields, then splits the EIP-155 v into chain id and recovery id. It rebuilds the
 * compact signature from r and s, refuses a high S, and recovers the signer's public key from the
 * signing hash to give the sender address. Every refusal returns through refuse, which fills the
 * reason only when a pointer was passed.
 */
#include "ethnode.h"

#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include "hdkeys.h"
#include "rlp.h"

namespace ethnode {

namespace {

using vorsim::Bytes;

// A canonical number is a byte string of at most maxBytes with no leading zero; the empty string
// stands for zero.
bool canonicalNumber(const vorsim::rlp::Item& item, size_t maxBytes) {
    return !item.isList && item.bytes.size() <= maxBytes &&
           (item.bytes.empty() || item.bytes[0] != 0);
}

std::optional<Accepted> refuse(std::string* why, const char* reason) {
    if (why) *why = reason;
    return std::nullopt;
}

}  // namespace

std::optional<Accepted> accept(const Bytes& signedTx, std::string* why) {
    const auto decoded = vorsim::rlp::decode(signedTx);
    if (!decoded || !decoded->isList || decoded->items.size() != 9) {
        return refuse(why, "not the RLP list of nine items");
    }
    const auto& f = decoded->items;
    // These are nonce, gas price, gas limit, value and v; the recipient and the data are plain
    // byte strings.
    for (size_t i : {0, 1, 2, 4, 6}) {
        if (!canonicalNumber(f[i], 32)) return refuse(why, "number not canonical");
    }
    if (f[3].isList || f[5].isList) return refuse(why, "recipient or data is a list");
    // An empty recipient is the contract-creation form.
    if (!f[3].bytes.empty() && f[3].bytes.size() != 20) return refuse(why, "recipient length");
    if (!canonicalNumber(f[7], 32) || !canonicalNumber(f[8], 32)) {
        return refuse(why, "r or s not canonical");
    }
    uint64_t v = 0;
    // v may be at most 8 bytes, so the shifts below fit in uint64_t.
    if (f[6].bytes.size() > 8) return refuse(why, "v too long");
    for (uint8_t b : f[6].bytes) v = v << 8 | b;
    // EIP-155 sets v = chainId*2 + 35 + recoveryId. For example, v = 38 gives chain id (38-35)/2 =
    // 1 and recovery id 1.
    if (v < 35) return refuse(why, "v carries no chain id");

    Accepted out;
    out.tx = {f[0].bytes, f[1].bytes, f[2].bytes, f[3].bytes, f[4].bytes, f[5].bytes, (v - 35) / 2};
    const int recoveryId = static_cast<int>((v - 35) % 2);

    uint8_t compact[64] = {};
    // r and s are right-aligned in their 32-byte halves, which restores the leading zeros that
    // canonical RLP removed.
    std::copy(f[7].bytes.begin(), f[7].bytes.end(), compact + 32 - f[7].bytes.size());
    std::copy(f[8].bytes.begin(), f[8].bytes.end(), compact + 64 - f[8].bytes.size());

    const secp256k1_context* ctx = vorsim::secp256k1Context();
    secp256k1_ecdsa_recoverable_signature recoverable;
    // Parsing fails when r or s is not below the curve order.
    if (!secp256k1_ecdsa_recoverable_signature_parse_compact(ctx, &recoverable, compact,
                                                             recoveryId)) {
        return refuse(why, "r or s out of range");
    }
    secp256k1_ecdsa_signature plain;
    secp256k1_ecdsa_recoverable_signature_convert(ctx, &plain, &recoverable);
    // normalize returns 1 when S was in the upper half of the order, and a node accepts only the
    // low form.
    if (secp256k1_ecdsa_signature_normalize(ctx, nullptr, &plain)) return refuse(why, "high S");
    secp256k1_pubkey key;
    // The hash covers the chain id, so a v for another chain recovers a different key.
    const Bytes hash = vorsim::eth::signingHash(out.tx);
    if (!secp256k1_ecdsa_recover(ctx, &key, &recoverable, hash.data())) {
        return refuse(why, "no key recovers");
    }
    // The uncompressed form is 65 bytes, the 04 prefix followed by X and Y, and that is what
    // addressOf is given.
    Bytes publicKey(65);
    size_t length = publicKey.size();
    secp256k1_ec_pubkey_serialize(ctx, publicKey.data(), &length, &key, SECP256K1_EC_UNCOMPRESSED);
    out.sender = vorsim::eth::addressOf(publicKey);
    return out;
}

}  // namespace ethnode
