/*
 * Checks a hex-encoded signed transaction the way a node would and reports each problem as a text
 * fault. `verify` first decodes and parses the transaction. It then checks that the witness form
 * fits the rules and that there is one spent entry per input. For each input it takes the
 * signature and key from the witness or the scriptSig and rebuilds the signed digest. It checks
 * the key against the one derived for that input's path and hands the signature to
 * `checkSignature`. `keyHash` and `verify` both derive keys from a default-constructed `HdKeys`,
 * so they agree on the seed.
 */
#include "btcnode.h"

#include <secp256k1.h>

#include "hashes.h"
#include "hdkeys.h"

namespace btcnode {

namespace {

using vorsim::Bytes;
namespace bitcoin = vorsim::bitcoin;

// push(signature) push(key), nothing else.
bool splitScriptSig(const Bytes& script, Bytes& sig, Bytes& key) {
    // Both the signature and the key must be direct pushes, whose first byte is a length of 75 or
    // less. For a 72-byte signature and a 33-byte key: `script[0]` is 72, the key's length byte
    // sits at 73, and the script must be exactly 1 + 72 + 1 + 33 = 107 bytes.
    if (script.empty() || script[0] > 75 || script.size() < 1u + script[0] + 1) return false;
    sig.assign(script.begin() + 1, script.begin() + 1 + script[0]);
    const size_t at = 1 + script[0];
    // The key push must end the script exactly, so any trailing bytes make the split fail.
    if (script[at] > 75 || script.size() != at + 1 + script[at]) return false;
    key.assign(script.begin() + at + 1, script.end());
    return true;
}

std::optional<std::string> checkSignature(const Bytes& sigWithType, uint8_t hashType,
                                          const Bytes& digest, const Bytes& publicKey) {
    // The last byte is the sighash type and is not part of the DER encoding, so it is checked here
    // and cut off before parsing.
    if (sigWithType.empty() || sigWithType.back() != hashType) return "wrong hash type";
    const secp256k1_context* ctx = vorsim::secp256k1Context();
    secp256k1_ecdsa_signature sig;
    if (!secp256k1_ecdsa_signature_parse_der(ctx, &sig, sigWithType.data(),
                                             sigWithType.size() - 1)) {
        return "signature is not DER";
    }
    Bytes reencoded(72);
    size_t len = reencoded.size();
    // Re-serializing and comparing rejects encodings that the lax parser accepts but that differ
    // from the canonical DER form.
    secp256k1_ecdsa_signature_serialize_der(ctx, reencoded.data(), &len, &sig);
    if (Bytes(reencoded.begin(), reencoded.begin() + len) !=
        Bytes(sigWithType.begin(), sigWithType.end() - 1)) {
        return "signature is not strict DER";
    }
    secp256k1_ecdsa_signature normalized;
    // `secp256k1_ecdsa_signature_normalize` returns 1 only when the input had a high S, so a
    // nonzero result is a fault even though the signature would still verify.
    if (secp256k1_ecdsa_signature_normalize(ctx, &normalized, &sig)) return "high S";
    secp256k1_pubkey key;
    if (!secp256k1_ec_pubkey_parse(ctx, &key, publicKey.data(), publicKey.size())) {
        return "bad public key";
    }
    if (!secp256k1_ecdsa_verify(ctx, &sig, digest.data(), &key)) return "signature does not verify";
    return std::nullopt;
}

}  // namespace

Bytes keyHash(const std::string& path) {
    // Hashes the public key derived at the full path, giving the 20-byte hash that key-hash
    // scripts and addresses carry.
    return vorsim::hashes::hash160(vorsim::HdKeys().derive(path)->publicKey);
}

Verdict verify(const std::string& rawHex, Rules rules, const std::vector<SpentInput>& spent) {
    Verdict verdict;
    // Each early return keeps the faults gathered so far, so a caller can tell an unparsable
    // string from a bad signature.
    const auto bytes = vorsim::fromHex(rawHex);
    if (!bytes) {
        verdict.faults.push_back("not hex");
        return verdict;
    }
    verdict.tx = bitcoin::Transaction::parse(*bytes);
    if (!verdict.tx) {
        verdict.faults.push_back("not a transaction");
        return verdict;
    }
    const bitcoin::Transaction& tx = *verdict.tx;
    // A wrong segwit marker is recorded but checking goes on, so the input faults are reported
    // too.
    if (tx.segwit != (rules == Rules::Segwit)) verdict.faults.push_back("segwit marker");
    // Inputs are paired with spent entries by position, so a count mismatch ends the check with no
    // per-input faults.
    if (tx.inputs.size() != spent.size()) {
        verdict.faults.push_back("input count");
        return verdict;
    }
    for (size_t i = 0; i < spent.size(); ++i) {
        const std::string at = "input " + std::to_string(i) + ": ";
        const Bytes expectedKey = vorsim::HdKeys().derive(spent[i].path)->publicKey;
        // The key-hash script of the expected key is the script code for every rule set, including
        // segwit, where the BIP-143 digest also takes this script.
        const Bytes scriptCode = bitcoin::payToPubKeyHash(vorsim::hashes::hash160(expectedKey));
        Bytes sig, key, digest;
        uint8_t hashType = bitcoin::kSighashAll;
        if (rules == Rules::Segwit) {
            if (!tx.inputs[i].scriptSig.empty() || tx.inputs[i].witness.size() != 2) {
                verdict.faults.push_back(at + "not a key-hash witness");
                continue;
            }
            sig = tx.inputs[i].witness[0];
            key = tx.inputs[i].witness[1];
            // The BIP-143 digest commits to the spent amount, which is why each `SpentInput`
            // carries one.
            digest = tx.bip143Sighash(i, scriptCode, spent[i].amount, hashType);
        } else {
            if (!splitScriptSig(tx.inputs[i].scriptSig, sig, key) ||
                !tx.inputs[i].witness.empty()) {
                verdict.faults.push_back(at + "not a key-hash script");
                continue;
            }
            if (rules == Rules::BitcoinCash) {
                // Bitcoin Cash signs with the fork-id flag added to `SIGHASH_ALL` and uses the
                // BIP-143 style digest even though its inputs use scriptSigs.
                hashType = bitcoin::kSighashAll | bitcoin::kSighashForkId;
                digest = tx.bip143Sighash(i, scriptCode, spent[i].amount, hashType);
            } else {
                digest = tx.legacySighash(i, scriptCode, hashType);
            }
        }
        // The key is compared before the signature is checked, so a signature by another path's
        // key is reported as such rather than as a failed verification.
        if (key != expectedKey) {
            verdict.faults.push_back(at + "key of another path");
            continue;
        }
        if (auto fault = checkSignature(sig, hashType, digest, key)) {
            verdict.faults.push_back(at + *fault);
        }
    }
    return verdict;
}

}  // namespace btcnode
