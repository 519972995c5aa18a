#pragma once
// The ETH applet: addresses and keys from the token's seed, and an EIP-155 signer of the
// transactions the host describes in TLVs. It rebuilds the transaction itself, so what it
// signs is exactly the chain, amounts and recipient the host sent.

#include "coinapplet.h"

namespace vorsim {

class EthApplet : public CoinApplet {
public:
    std::optional<Bytes> process(const CommandApdu& apdu, TokenState& state) override;

private:
    Bytes address(const CommandApdu& apdu, const TokenState& state) const;
    Bytes key(const CommandApdu& apdu, const TokenState& state) const;
    Bytes sign(const CommandApdu& apdu, const TokenState& state) const;
};

}  // namespace vorsim
