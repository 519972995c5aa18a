/*
 * Implements the BTC applet's instructions over TokenState and a single in-progress Signing held
 * in signing_. The settings instructions store the unit and coin type, while the key and address
 * instructions derive a key from a TLV path. Signing runs in a fixed order: package P1 01 with the
 * amounts, package P1 02 pieces, then P1 03, which unpacks everything. Next, 2A signs once and
 * returns the length, and F9 reads the result page by page. Deselection or a failed step drops
 * signing_, so the host must then start again from P1 01.
 */
#include "btcapplet.h"

#include <secp256k1.h>

#include "addresstext.h"
#include "applettlv.h"
#include "hashes.h"
#include "hdkeys.h"
#include "statuswords.h"

namespace vorsim {

namespace {

using namespace statuswords;

// Returned whenever sign refuses, or when the signed transaction is too long to report in two
// bytes.
constexpr uint16_t kSignRefused = 0x6F09;

constexpr uint8_t kP2Legacy = 0x00;
constexpr uint8_t kP2Segwit = 0x04;
constexpr uint8_t kCoinTypeBch = 1;
constexpr uint8_t kCoinTypeLtc = 2;
constexpr size_t kPageSize = 256;

// The path is the value of a single tag 08 element, taken as text; extra elements or another tag
// give nullopt.
std::optional<std::string> pathOf(const CommandApdu& a) {
    const auto value = applettlv::single(a.data, 0x08);
    if (!value) return std::nullopt;
    return std::string(value->begin(), value->end());
}

// DER signature with the hash type byte appended; RFC 6979 nonce, lower S.
Bytes signDigest(const HdNode& key, const Bytes& digest, uint8_t hashType) {
    secp256k1_ecdsa_signature sig;
    secp256k1_ecdsa_sign(secp256k1Context(), &sig, digest.data(), key.privateKey.data(), nullptr,
                         nullptr);
    // 72 bytes holds the longest DER signature, and len comes back as the actual size.
    Bytes der(72);
    size_t len = der.size();
    secp256k1_ecdsa_signature_serialize_der(secp256k1Context(), der.data(), &len, &sig);
    der.resize(len);
    der.push_back(hashType);
    return der;
}

// Reads what follows a count byte: per entry, a one-byte length and that many characters.
bool readTexts(const Bytes& bytes, size_t& pos, size_t count, std::vector<std::string>& out) {
    for (size_t i = 0; i < count; ++i) {
        if (pos >= bytes.size()) return false;
        // Each entry is one length byte (0 to 255) followed by that many bytes. An entry running
        // past the end fails before anything is appended for it.
        const size_t len = bytes[pos++];
        if (bytes.size() - pos < len) return false;
        out.emplace_back(bytes.begin() + pos, bytes.begin() + pos + len);
        pos += len;
    }
    return true;
}

}  // namespace

std::optional<Bytes> BtcApplet::process(const CommandApdu& a, TokenState& state) {
    // Only class 00 is answered here; any other class, like an unknown instruction, falls through
    // as nullopt to the card.
    if (a.cla != 0x00) return std::nullopt;
    switch (a.ins) {
        case 0xFA:
            return setUnit(a, state);
        case 0xF5:
            return setCoinType(a, state);
        case 0xE6:
            return extendedKey(a, state);
        case 0xF6:
            return address(a, state);
        case 0xF8:
            return package(a);
        case 0x2A:
            return signedLength(a, state);
        case 0xF9:
            return page(a, state);
        default:
            return std::nullopt;
    }
}

// After this, a half-sent set of packages or an unread signed transaction cannot be resumed.
void BtcApplet::deselect() { signing_.reset(); }

Bytes BtcApplet::setUnit(const CommandApdu& a, TokenState& state) {
    if (!a.data.empty()) return sw(kWrongLength);
    if (a.p1 > 2 || a.p2 != 0) return sw(kWrongP1P2);
    state.btcUnit = a.p1;
    return sw(kOk);
}

Bytes BtcApplet::setCoinType(const CommandApdu& a, TokenState& state) {
    if (!a.data.empty()) return sw(kWrongLength);
    if (a.p1 > 3 || a.p2 != 0) return sw(kWrongP1P2);
    state.btcCoinType = a.p1;
    return sw(kOk);
}

Bytes BtcApplet::extendedKey(const CommandApdu& a, const TokenState& state) {
    // P2 may be 0 or 1, but it does not change the answer.
    if (a.p1 != 0 || a.p2 > 1) return sw(kWrongP1P2);
    const auto path = pathOf(a);
    if (!path) return sw(kWrongData);
    const auto key = keyOf(state, *path);
    if (!key) return sw(kWrongData);
    return ok(text(key->xpub()));
}

// P2 00 a legacy address, 04 a segwit one, in the form of the coin type set last.
Bytes BtcApplet::address(const CommandApdu& a, const TokenState& state) {
    if (a.p2 != kP2Legacy && a.p2 != kP2Segwit) return sw(kWrongP1P2);
    const auto path = pathOf(a);
    if (!path) return sw(kWrongData);
    const auto key = keyOf(state, *path);
    if (!key) return sw(kWrongData);
    const Bytes hash = hashes::hash160(key->publicKey);
    // Bitcoin Cash gets a cash address whatever P2 asks for. Litecoin uses prefix ltc or version
    // byte 0x30, and the rest use bc or 0x00.
    if (state.btcCoinType == kCoinTypeBch) {
        return ok(text(cashAddress("bitcoincash", false, hash)));
    }
    const bool litecoin = state.btcCoinType == kCoinTypeLtc;
    if (a.p2 == kP2Segwit) {
        return ok(text(*segwitAddress(litecoin ? "ltc" : "bc", hash)));
    }
    return ok(text(base58CheckAddress(litecoin ? 0x30 : 0x00, hash)));
}

// P1 01 starts a signing with the amounts; P1 02 and 03 carry the other packages in pieces,
// 03 the last piece.
Bytes BtcApplet::package(const CommandApdu& a) {
    if (a.p2 != kP2Legacy && a.p2 != kP2Segwit) return sw(kWrongP1P2);
    if (a.p1 == 0x01) {
        // Clears any earlier signing first, so a rejected amounts package leaves none behind.
        signing_.reset();
        if (a.data.empty()) return sw(kWrongData);
        Signing s;
        s.p2 = a.p2;
        // The data is an input count byte followed by a single tag 0E element with 8 bytes per
        // input.
        s.inputCount = a.data[0];
        const auto amounts = applettlv::single(Bytes(a.data.begin() + 1, a.data.end()), 0x0E);
        if (!amounts || amounts->size() != 8u * s.inputCount) return sw(kWrongData);
        for (size_t i = 0; i < amounts->size(); i += 8) {
            uint64_t v = 0;
            // Each amount is little-endian: 10 27 00 00 00 00 00 00 reads as 0x2710, which is
            // 10000.
            for (int k = 7; k >= 0; --k) v = v << 8 | (*amounts)[i + k];
            s.amounts.push_back(v);
        }
        signing_ = std::move(s);
        return sw(kOk);
    }
    if (a.p1 != 0x02 && a.p1 != 0x03) return sw(kWrongP1P2);
    // Pieces need an earlier amounts package, the same P2 and no completed unpack. After P1 03
    // succeeds, further pieces are refused until a new P1 01.
    if (!signing_ || signing_->complete || signing_->p2 != a.p2) {
        return sw(kConditionsNotSatisfied);
    }
    // Pieces are concatenated as they come, so TLV boundaries need not line up with APDUs.
    signing_->packages.insert(signing_->packages.end(), a.data.begin(), a.data.end());
    if (a.p1 == 0x03) {
        if (!unpack(*signing_)) {
            signing_.reset();
            return sw(kWrongData);
        }
        signing_->complete = true;
    }
    return sw(kOk);
}

bool BtcApplet::unpack(Signing& s) const {
    // The concatenated packages must form exactly three TLV elements, in the order 0F, 0D, 10.
    const auto elements = applettlv::parse(s.packages);
    if (!elements || elements->size() != 3 || (*elements)[0].tag != 0x0F ||
        (*elements)[1].tag != 0x0D || (*elements)[2].tag != 0x10) {
        return false;
    }
    const Bytes& paths = (*elements)[0].value;
    size_t pos = 0;
    // Exactly inputCount length-prefixed paths must fill the paths value, with nothing left over.
    if (!readTexts(paths, pos, s.inputCount, s.inputPaths) || pos != paths.size()) return false;
    s.unsignedTx = (*elements)[1].value;
    const Bytes& change = (*elements)[2].value;
    if (change.empty()) return false;
    // The change value is a count byte, then per entry an output index byte and one
    // length-prefixed path. For example, 01 02 03 x y z is one entry for output 2 with path xyz.
    pos = 1;
    for (size_t i = 0; i < change[0]; ++i) {
        if (pos >= change.size()) return false;
        Change entry;
        entry.outputIndex = change[pos++];
        std::vector<std::string> path;
        if (!readTexts(change, pos, 1, path)) return false;
        entry.path = path[0];
        s.change.push_back(std::move(entry));
    }
    // Any bytes after the last entry reject the whole set, and the caller then drops the signing.
    return pos == change.size();
}

std::optional<Bytes> BtcApplet::sign(const Signing& s, const TokenState& state) const {
    // The transaction's form must match P2, except that Bitcoin Cash is always non-segwit. Its
    // input count must equal the amounts' count, which keeps amounts[i] and inputPaths[i] in range
    // below.
    auto tx = bitcoin::Transaction::parse(s.unsignedTx);
    const bool bch = state.btcCoinType == kCoinTypeBch;
    const bool segwit = s.p2 == kP2Segwit && !bch;
    if (!tx || tx->segwit != segwit || tx->inputs.size() != s.inputCount) return std::nullopt;

    // Nothing is created: the outputs and fee come out of the inputs the host declared.
    uint64_t in = 0, out = 0;
    // The additions are checked, so a total that would overflow refuses the signing rather than
    // wrapping.
    for (uint64_t amount : s.amounts) {
        if (__builtin_add_overflow(in, amount, &in)) return std::nullopt;
    }
    for (const auto& o : tx->outputs) {
        if (__builtin_add_overflow(out, o.amount, &out)) return std::nullopt;
    }
    if (out > in) return std::nullopt;

    // A change output pays exactly the key of its path.
    for (const Change& c : s.change) {
        // A change path that does not parse, or an index past the last output, refuses the
        // signing.
        const auto key = keyOf(state, c.path);
        if (!key || c.outputIndex >= tx->outputs.size()) return std::nullopt;
        const Bytes hash = hashes::hash160(key->publicKey);
        const Bytes expected =
            segwit ? bitcoin::payToWitnessPubKeyHash(hash) : bitcoin::payToPubKeyHash(hash);
        if (tx->outputs[c.outputIndex].script != expected) return std::nullopt;
    }

    // Neither digest reads the inputs' scriptSigs or witnesses, so each input is signed in place.
    const uint32_t hashType =
        bch ? bitcoin::kSighashAll | bitcoin::kSighashForkId : bitcoin::kSighashAll;
    for (size_t i = 0; i < tx->inputs.size(); ++i) {
        // Inputs must arrive with empty scriptSigs.
        if (!tx->inputs[i].scriptSig.empty()) return std::nullopt;
        const auto key = keyOf(state, s.inputPaths[i]);
        if (!key) return std::nullopt;
        // The scriptCode is the pay-to-pubkey-hash script of the input's own key, in both the
        // legacy and segwit cases.
        const Bytes scriptCode = bitcoin::payToPubKeyHash(hashes::hash160(key->publicKey));
        // The BIP-143 digest takes the declared amount of input i, while the legacy digest does
        // not use amounts.
        const Bytes digest = bch || segwit
                                 ? tx->bip143Sighash(i, scriptCode, s.amounts[i], hashType)
                                 : tx->legacySighash(i, scriptCode, hashType);
        const Bytes signature = signDigest(*key, digest, hashType);
        // A segwit input gets the witness stack of signature and public key; any other input gets
        // a scriptSig of the same two pushes.
        if (segwit) {
            tx->inputs[i].witness = {signature, key->publicKey};
        } else {
            bitcoin::appendPush(tx->inputs[i].scriptSig, signature);
            bitcoin::appendPush(tx->inputs[i].scriptSig, key->publicKey);
        }
    }
    return tx->serialize();
}

Bytes BtcApplet::signedLength(const CommandApdu& a, const TokenState& state) {
    // P1 must be 0 and the data empty; P2 must name the same form as the packages.
    if (a.p1 != 0 || !a.data.empty()) return sw(kWrongP1P2);
    if (!signing_ || !signing_->complete || signing_->p2 != a.p2) {
        return sw(kConditionsNotSatisfied);
    }
    // The transaction is signed only on the first call; later calls return the stored length.
    if (!signing_->signedTx) {
        signing_->signedTx = sign(*signing_, state);
        // The length is reported in two bytes, so anything over 0xFFFF is refused and the signing
        // dropped.
        if (!signing_->signedTx || signing_->signedTx->size() > 0xFFFF) {
            signing_.reset();
            return sw(kSignRefused);
        }
    }
    const size_t n = signing_->signedTx->size();
    // The length is big-endian: 419 bytes gives 01 A3.
    return ok({static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
}

// Page P1 of the signed transaction: 256 bytes, or Le bytes of the last, partial page.
Bytes BtcApplet::page(const CommandApdu& a, const TokenState& state) {
    if (a.p2 != 0 || !a.data.empty()) return sw(kWrongP1P2);
    if (!signing_ || !signing_->signedTx) return sw(kConditionsNotSatisfied);
    const Bytes& tx = *signing_->signedTx;
    // P1 selects a 256-byte page. For a 419-byte transaction, page 1 starts at 256 and returns the
    // last 163 bytes when Le is between 163 and 256.
    const size_t offset = a.p1 * kPageSize;
    const size_t wanted = a.le ? *a.le : kPageSize;
    if (offset >= tx.size() || wanted > kPageSize) return sw(kWrongP1P2);
    size_t len = std::min(wanted, tx.size() - offset);
    // btcPageShortfall from the state is then taken off the length, never going below zero.
    len -= std::min(len, state.btcPageShortfall);
    return ok(Bytes(tx.begin() + offset, tx.begin() + offset + len));
}

}  // namespace vorsim
