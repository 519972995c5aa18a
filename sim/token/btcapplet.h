#pragma once
// The BTC applet: keys and addresses of the Bitcoin family from the token's seed, and a signer
// of the transactions the host sends in packages. It refuses (6F09) to sign a transaction that
// its amounts, input paths and change entries do not fit.

#include <optional>
#include <string>
#include <vector>

#include "bitcointx.h"
#include "coinapplet.h"

namespace vorsim {

class BtcApplet : public CoinApplet {
public:
    std::optional<Bytes> process(const CommandApdu& apdu, TokenState& state) override;
    void deselect() override;

private:
    struct Change {
        uint8_t outputIndex = 0;
        std::string path;
    };
    // One signing, from the amounts package to the last page read.
    struct Signing {
        uint8_t p2 = 0;
        uint8_t inputCount = 0;
        std::vector<uint64_t> amounts;
        Bytes packages;  // input paths, unsigned transaction and change, as received so far
        bool complete = false;
        std::vector<std::string> inputPaths;
        Bytes unsignedTx;
        std::vector<Change> change;
        std::optional<Bytes> signedTx;
    };

    Bytes setUnit(const CommandApdu& apdu, TokenState& state);
    Bytes setCoinType(const CommandApdu& apdu, TokenState& state);
    Bytes extendedKey(const CommandApdu& apdu, const TokenState& state);
    Bytes address(const CommandApdu& apdu, const TokenState& state);
    Bytes package(const CommandApdu& apdu);
    Bytes signedLength(const CommandApdu& apdu, const TokenState& state);
    Bytes page(const CommandApdu& apdu, const TokenState& state);

    // The three packages after the amounts: paths (0F), transaction (0D), change (10).
    bool unpack(Signing& signing) const;
    std::optional<Bytes> sign(const Signing& signing, const TokenState& state) const;

    std::optional<Signing> signing_;
};

}  // namespace vorsim
