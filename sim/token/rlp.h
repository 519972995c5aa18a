#pragma once
// Recursive length prefix, the encoding of Ethereum transactions.

#include <optional>
#include <vector>

#include "bytes.h"

namespace vorsim::rlp {

// A byte string item.
Bytes encodeString(const Bytes& bytes);
// A big-endian unsigned integer: leading zero bytes are dropped, so zero is the empty string.
Bytes encodeInteger(const Bytes& bigEndian);
Bytes encodeInteger(uint64_t value);
// A list of items that are already encoded.
Bytes encodeList(const std::vector<Bytes>& encodedItems);

struct Item {
    bool isList = false;
    Bytes bytes;              // a string item's bytes
    std::vector<Item> items;  // a list's items
};

// Exactly one item filling `encoded`, in canonical form only (shortest length prefix, a
// single byte below 80 never prefixed); nullopt for anything else, as a node would refuse it.
std::optional<Item> decode(const Bytes& encoded);

}  // namespace vorsim::rlp
