/*
 * Answers the ETH applet's address, key and signing instructions using keys derived from the
 * token's seed. Signing decodes exactly eight TLV elements into an eth::Transaction and checks
 * each field's size. When the ERC-20 instruction is used, it also checks the transfer form. It
 * then derives the key from the path element and returns what eth::sign encodes.
 */
#include "ethapplet.h"

#include <algorithm>
#include <string>

#include "applettlv.h"
#include "ethsigner.h"
#include "hdkeys.h"
#include "statuswords.h"

namespace vorsim {

namespace {

using namespace statuswords;

constexpr uint8_t kInsAddress = 0xF6;
constexpr uint8_t kInsKey = 0xE6;
constexpr uint8_t kInsSign = 0x2A;
constexpr uint8_t kInsSignErc20 = 0xC8;

// The signing elements, in the order they must come.
constexpr uint8_t kTagNonce = 0x41;
constexpr uint8_t kTagPath = 0x47;
constexpr uint8_t kTagChainId = 0x48;

const Bytes kTransferSelector = {0xA9, 0x05, 0x9C, 0xBB};

// A number of at most 256 bits.
bool fitsWord(const Bytes& number) {
    size_t first = 0;
    while (first < number.size() && number[first] == 0) ++first;
    return number.size() - first <= 32;
}

// transfer(address, uint256): the selector, an address word with 12 zero bytes of padding,
// an amount word.
bool isTransferCall(const Bytes& data) {
    // The call is exactly 68 bytes: a 4-byte selector, then bytes 4 to 15, which must be zero
    // because they are the padding above a 20-byte address, then the amount word.
    return data.size() == 4 + 32 + 32 &&
           std::equal(kTransferSelector.begin(), kTransferSelector.end(), data.begin()) &&
           std::all_of(data.begin() + 4, data.begin() + 16, [](uint8_t b) { return b == 0; });
}

}  // namespace

std::optional<Bytes> EthApplet::process(const CommandApdu& a, TokenState& state) {
    if (a.cla != 0x00) return std::nullopt;
    switch (a.ins) {
        case kInsAddress:
            return address(a, state);
        case kInsKey:
            return key(a, state);
        case kInsSign:
        case kInsSignErc20:
            return sign(a, state);
        default:
            return std::nullopt;
    }
}

// Any tag gives the address; the path comes as its bare characters.
Bytes EthApplet::address(const CommandApdu& a, const TokenState& state) const {
    // P2 is not checked here.
    if (a.p1 != 0x00) return sw(kWrongP1P2);
    const auto node = keyOf(state, a.data);
    if (!node) return sw(kWrongData);
    const auto publicKey = eth::publicKeyOf(node->privateKey);
    if (!publicKey) return sw(kWrongData);
    return ok(eth::addressOf(*publicKey));
}

// Format 0: the uncompressed public key; format 1: the extended public key's text.
Bytes EthApplet::key(const CommandApdu& a, const TokenState& state) const {
    // P2 0 gives the 65-byte uncompressed key; P2 1 gives the xpub text.
    if (a.p1 != 0x00 || a.p2 > 1) return sw(kWrongP1P2);
    const auto path = applettlv::single(a.data, 0x08);
    if (!path) return sw(kWrongData);
    const auto node = keyOf(state, *path);
    if (!node) return sw(kWrongData);
    if (a.p2 == 1) return ok(text(node->xpub()));
    const auto publicKey = eth::publicKeyOf(node->privateKey);
    if (!publicKey) return sw(kWrongData);
    return ok(*publicKey);
}

Bytes EthApplet::sign(const CommandApdu& a, const TokenState& state) const {
    if (a.p1 != 0x01 || a.p2 != 0x00) return sw(kWrongP1P2);
    const auto elements = applettlv::parse(a.data);
    // Requires eight elements tagged 41 to 48 in exactly that order; that position check is what
    // lets value() index by tag minus 41.
    if (!elements || elements->size() != 8) return sw(kWrongData);
    for (size_t i = 0; i < elements->size(); ++i) {
        if ((*elements)[i].tag != kTagNonce + i) return sw(kWrongData);
    }
    const auto value = [&](uint8_t tag) -> const Bytes& {
        return (*elements)[tag - kTagNonce].value;
    };
    // Tags 41 to 46 fill nonce, gas price, gas limit, to, value and data in declaration order; the
    // chain id is set below.
    eth::Transaction tx{
        value(0x41), value(0x42), value(0x43), value(0x44), value(0x45), value(0x46), 0};
    const Bytes& chainId = value(kTagChainId);
    // The chain id is a single byte, so only ids 0 to 255 can be signed.
    if (chainId.size() != 1) return sw(kWrongData);
    tx.chainId = chainId[0];
    for (const Bytes* number : {&tx.nonce, &tx.gasPrice, &tx.gasLimit, &tx.value}) {
        if (!fitsWord(*number)) return sw(kWrongData);
    }
    // to is either empty, for a contract creation, or exactly 20 bytes.
    if (!tx.to.empty() && tx.to.size() != 20) return sw(kWrongData);
    // The ERC-20 instruction additionally demands a 20-byte recipient and a transfer call as the
    // data.
    if (a.ins == kInsSignErc20 && (tx.to.size() != 20 || !isTransferCall(tx.data))) {
        return sw(kWrongData);
    }
    const auto node = keyOf(state, value(kTagPath));
    if (!node) return sw(kWrongData);
    const auto signedTx = eth::sign(tx, node->privateKey);
    // eth::sign gives nullopt for an invalid private key or a failed signing.
    if (!signedTx) return sw(kWrongData);
    return ok(*signedTx);
}

}  // namespace vorsim
