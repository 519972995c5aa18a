#pragma once
// Checks a signed Bitcoin-family transaction as a node would: every input's signature, strict
// DER with low S and the expected hash type, over the digest rebuilt from the transaction,
// verified against the public key of that input's path derived from the token's seed.

#include <optional>
#include <string>
#include <vector>

#include "bitcointx.h"

namespace btcnode {

enum class Rules { Legacy, Segwit, BitcoinCash };

struct SpentInput {
    std::string path;  // full key path
    uint64_t amount;
};

struct Verdict {
    std::optional<vorsim::bitcoin::Transaction> tx;
    std::vector<std::string> faults;  // empty when every input verifies
};

Verdict verify(const std::string& rawHex, Rules rules, const std::vector<SpentInput>& spent);

// The public key hash of a path under the default test seed.
vorsim::Bytes keyHash(const std::string& path);

}  // namespace btcnode
