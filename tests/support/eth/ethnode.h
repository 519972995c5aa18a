#pragma once
// What a node accepts of a signed EIP-155 transaction, and who it says signed it.

#include <optional>
#include <string>

#include "ethsigner.h"

namespace ethnode {

struct Accepted {
    vorsim::eth::Transaction tx;  // numbers without leading zeros, chain id from v
    vorsim::Bytes sender;         // 20-byte address of the recovered public key
};

// nullopt, with the reason in *why, when a node would refuse the transaction: not canonical
// RLP of nine fields, a number with a leading zero, a recipient that is neither 20 bytes nor
// empty, a v without a chain id, a high S, or a signature that recovers no key.
std::optional<Accepted> accept(const vorsim::Bytes& signedTx, std::string* why = nullptr);

}  // namespace ethnode
