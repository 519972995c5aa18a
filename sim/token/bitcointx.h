#pragma once
// Bitcoin-format transactions as the BTC applet reads and signs them: parsing, serialization
// with or without witnesses, and the signature digests (legacy, BIP-143, and BIP-143 with the
// fork id of Bitcoin Cash).

#include <optional>
#include <vector>

#include "bytes.h"

namespace vorsim::bitcoin {

inline constexpr uint32_t kSighashAll = 0x01;
inline constexpr uint32_t kSighashForkId = 0x40;

struct TxIn {
    Bytes prevHash;  // 32 bytes, in transaction byte order
    uint32_t prevIndex = 0;
    Bytes scriptSig;
    uint32_t sequence = 0xFFFFFFFF;
    std::vector<Bytes> witness;
};

struct TxOut {
    uint64_t amount = 0;
    Bytes script;
};

struct Transaction {
    uint32_t version = 1;
    std::vector<TxIn> inputs;
    std::vector<TxOut> outputs;
    uint32_t lockTime = 0;
    // The segwit marker and flag were present (unsigned form: one empty witness placeholder).
    bool segwit = false;

    // A whole transaction and nothing after it. An unsigned segwit transaction carries a single
    // placeholder byte 00 for all its inputs; a signed one a witness stack per input.
    static std::optional<Transaction> parse(const Bytes& bytes);
    // With witnesses when `segwit` is set.
    Bytes serialize() const;

    Bytes legacySighash(size_t input, const Bytes& scriptCode, uint32_t hashType) const;
    Bytes bip143Sighash(size_t input, const Bytes& scriptCode, uint64_t amount,
                        uint32_t hashType) const;
};

// 76 A9 14 hash 88 AC.
Bytes payToPubKeyHash(const Bytes& hash);
// 00 14 hash.
Bytes payToWitnessPubKeyHash(const Bytes& hash);
// A script push of data up to 75 bytes.
void appendPush(Bytes& script, const Bytes& data);

}  // namespace vorsim::bitcoin
