// Bitcoin-family signing end to end: the exported functions, the device library and the
// simulated token's BTC applet, each signed transaction decoded and checked as a node would.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "addresstext.h"
#include "bitcointx.h"
#include "btcnode.h"
#include "coinfixture.h"

namespace {

using btcnode::Rules;
using vorsim::Bytes;
namespace bitcoin = vorsim::bitcoin;

const char* const kMainPath = "m/44'/0'/0'";
const char* const kPrevTx1 = "1111111111111111111111111111111111111111111111111111111111111101";
const char* const kPrevTx2 = "a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2fe";
// Twenty-byte hash that every recipient address in this file is built from.
const Bytes kRecipientHash = *vorsim::fromHex("76a04053bda0a88bda5177b86a15c3b29f559873");
constexpr uint32_t kLockTime = 500123;

// Appends change and index to the account path. For example, {`VOR_BOOL_TRUE`, 0} gives
// "m/44'/0'/0'/1/0", the same path the change package test spells out byte by byte.
std::string fullPath(const BIP32_Path& p) {
    return std::string(kMainPath) + "/" + std::to_string(p.change) + "/" +
           std::to_string(p.addressIndex);
}

// Transaction ids are written in display order, but the serialized outpoint holds the bytes
// reversed, so expectations on `prevHash` use this.
Bytes reversed(const char* hex) {
    Bytes b = *vorsim::fromHex(hex);
    return Bytes(b.rbegin(), b.rend());
}

struct Coin {
    const char* name;
    VOR_ENUM_COINTYPE_BTC coinType;
    VOR_BTC_TRANS_TYPE transType;
    Rules rules;
};

class BtcSigning : public cointest::CoinFixture {
protected:
    VOR_UINT16 context(const Coin& coin) {
        return createBtc(coin.coinType, coin.transType, kMainPath);
    }
    std::string address(VOR_UINT16 ctx, BIP32_Path path) {
        char* text = nullptr;
        // Tag 0 is passed; `take` then copies the text and frees the library's buffer.
        EXPECT_EQ(VOR_GetAddressBTC(ctx, path, 0, &text), VOR_RV_OK);
        return take(text);
    }
    // Builds the recipient in the form the coin's rules expect. Bitcoin Cash gets a cash address
    // with the key-hash flag off, segwit rules get a bech32 address with the coin's prefix, and
    // other coins get a Base58Check address whose version byte depends on whether the coin is
    // Litecoin.
    static std::string recipient(const Coin& coin) {
        if (coin.rules == Rules::BitcoinCash) {
            return vorsim::cashAddress("bitcoincash", false, kRecipientHash);
        }
        const bool litecoin = coin.coinType == VOR_COINTYPE_LTC;
        if (coin.rules == Rules::Segwit) {
            return *vorsim::segwitAddress(litecoin ? "ltc" : "bc", kRecipientHash);
        }
        return vorsim::base58CheckAddress(litecoin ? 0x30 : 0x00, kRecipientHash);
    }
    // Bitcoin Cash falls through to the key-hash script, the same as legacy.
    static Bytes scriptOf(const Coin& coin, const Bytes& hash) {
        return coin.rules == Rules::Segwit ? bitcoin::payToWitnessPubKeyHash(hash)
                                           : bitcoin::payToPubKeyHash(hash);
    }
    // The inputs total 60000 + 40000 = 100000, the ceiling that every output set in these tests
    // must stay under.
    static std::vector<INPUT_BTC> twoInputs() {
        return {INPUT_BTC{kPrevTx1, 1, 60000, BIP32_Path{VOR_BOOL_FALSE, 0}},
                INPUT_BTC{kPrevTx2, 7, 40000, BIP32_Path{VOR_BOOL_FALSE, 1}}};
    }
    static std::vector<btcnode::SpentInput> spent(const std::vector<INPUT_BTC>& inputs) {
        std::vector<btcnode::SpentInput> s;
        for (const INPUT_BTC& in : inputs) s.push_back({fullPath(in.path), in.amount});
        return s;
    }
    static OUTPUT_BTC payment(const char* address, uint64_t amount) {
        OUTPUT_BTC o{};
        o.type = VOR_BTC_OUTPUT_PAYMENT;
        o.payment.address = address;
        o.payment.amount = amount;
        return o;
    }
    static OUTPUT_BTC change(const char* address, uint64_t amount, BIP32_Path path) {
        OUTPUT_BTC o = payment(address, amount);
        o.payment.isChange = VOR_BOOL_TRUE;
        o.payment.path = path;
        return o;
    }
    // The vector sizes are narrowed to `VOR_UINT16`. `raw` is written only on success, and on
    // failure the library must hand back no string, which the refusal tests rely on when they
    // check that `raw` is unchanged.
    VOR_RV sign(VOR_UINT16 ctx, const std::vector<INPUT_BTC>& inputs,
                const std::vector<OUTPUT_BTC>& outputs, std::string& raw) {
        char* text = nullptr;
        const VOR_RV rv = VOR_SignTransactionBTC(
            ctx, inputs.data(), static_cast<VOR_UINT16>(inputs.size()), outputs.data(),
            static_cast<VOR_UINT16>(outputs.size()), kLockTime, &text);
        if (rv == VOR_RV_OK) {
            raw = take(text);
        } else {
            EXPECT_EQ(text, nullptr);
        }
        return rv;
    }
};

class SignedByTheToken : public BtcSigning, public ::testing::WithParamInterface<Coin> {};

TEST_P(SignedByTheToken, TwoInputsAndChangeVerify) {
    const Coin& coin = GetParam();
    const VOR_UINT16 ctx = context(coin);
    const BIP32_Path changePath{VOR_BOOL_TRUE, 0};
    const std::string changeAddress = address(ctx, changePath);
    const std::string to = recipient(coin);
    const std::vector<INPUT_BTC> inputs = twoInputs();
    const std::vector<OUTPUT_BTC> outputs = {payment(to.c_str(), 70000),
                                             change(changeAddress.c_str(), 25000, changePath)};
    std::string raw;
    ASSERT_EQ(sign(ctx, inputs, outputs, raw), VOR_RV_OK);

    // `spent` gives each input's full path and amount, which the verifier needs both to derive the
    // expected key and for the BIP-143 digest.
    const btcnode::Verdict verdict = btcnode::verify(raw, coin.rules, spent(inputs));
    ASSERT_TRUE(verdict.tx) << raw;
    EXPECT_TRUE(verdict.faults.empty()) << ::testing::PrintToString(verdict.faults);
    const bitcoin::Transaction& tx = *verdict.tx;
    EXPECT_EQ(tx.version, 1u);
    EXPECT_EQ(tx.lockTime, kLockTime);
    EXPECT_EQ(tx.inputs[0].prevHash, reversed(kPrevTx1));
    EXPECT_EQ(tx.inputs[0].prevIndex, 1u);
    EXPECT_EQ(tx.inputs[1].prevHash, reversed(kPrevTx2));
    EXPECT_EQ(tx.inputs[1].prevIndex, 7u);
    ASSERT_EQ(tx.outputs.size(), 2u);
    EXPECT_EQ(tx.outputs[0].amount, 70000u);
    EXPECT_EQ(tx.outputs[0].script, scriptOf(coin, kRecipientHash));
    EXPECT_EQ(tx.outputs[1].amount, 25000u);
    // The change script must pay the key at the declared change path, not just any address the
    // caller supplied.
    EXPECT_EQ(tx.outputs[1].script, scriptOf(coin, btcnode::keyHash(fullPath(changePath))));

    // One unit more to the recipient, and no signature holds.
    bitcoin::Transaction tampered = tx;
    tampered.outputs[0].amount += 1;
    // Both inputs sign all outputs, so changing one output amount breaks both signatures and
    // yields exactly two faults.
    EXPECT_EQ(btcnode::verify(vorsim::toHex(tampered.serialize()), coin.rules, spent(inputs))
                  .faults.size(),
              2u);
}

INSTANTIATE_TEST_SUITE_P(
    Coins, SignedByTheToken,
    ::testing::Values(
        Coin{"BitcoinLegacy", VOR_COINTYPE_BTC, VOR_BTC_TRANS_LEGACY, Rules::Legacy},
        Coin{"BitcoinSegwit", VOR_COINTYPE_BTC, VOR_BTC_TRANS_SEGWIT, Rules::Segwit},
        Coin{"BitcoinCash", VOR_COINTYPE_BCH, VOR_BTC_TRANS_LEGACY, Rules::BitcoinCash},
        Coin{"LitecoinLegacy", VOR_COINTYPE_LTC, VOR_BTC_TRANS_LEGACY, Rules::Legacy},
        Coin{"LitecoinSegwit", VOR_COINTYPE_LTC, VOR_BTC_TRANS_SEGWIT, Rules::Segwit}),
    [](const auto& info) { return std::string(info.param.name); });

// Every address form a coin pays becomes its output script in the signed transaction.
struct PaidForm {
    const char* name;
    Coin coin;
    std::string address;
    std::string script;  // hex
};

class PaysEveryForm : public BtcSigning, public ::testing::WithParamInterface<PaidForm> {};

TEST_P(PaysEveryForm, OutputScriptOfTheAddress) {
    const PaidForm& f = GetParam();
    const VOR_UINT16 ctx = context(f.coin);
    const std::vector<INPUT_BTC> inputs = twoInputs();
    std::string raw;
    // One output of 90000 against the 100000 of input.
    ASSERT_EQ(sign(ctx, inputs, {payment(f.address.c_str(), 90000)}, raw), VOR_RV_OK);
    const btcnode::Verdict verdict = btcnode::verify(raw, f.coin.rules, spent(inputs));
    ASSERT_TRUE(verdict.tx) << raw;
    EXPECT_TRUE(verdict.faults.empty()) << ::testing::PrintToString(verdict.faults);
    ASSERT_EQ(verdict.tx->outputs.size(), 1u);
    EXPECT_EQ(vorsim::toHex(verdict.tx->outputs[0].script), f.script);
}

const std::string kHashHex = vorsim::toHex(kRecipientHash);
const Bytes kProgram32(32, 0x5c);
// The standard pay-to-public-key-hash script around the recipient hash. `kScriptHashScript` is the
// pay-to-script-hash pattern, and `kWitness32Script` is a version-0 witness program of 32 bytes.
const std::string kKeyHashScript = "76a914" + kHashHex + "88ac";
const std::string kScriptHashScript = "a914" + kHashHex + "87";
const std::string kWitness32Script = "0020" + vorsim::toHex(kProgram32);
const Coin kBitcoinSegwit{"BitcoinSegwit", VOR_COINTYPE_BTC, VOR_BTC_TRANS_SEGWIT, Rules::Segwit};
const Coin kLitecoinLegacy{"LitecoinLegacy", VOR_COINTYPE_LTC, VOR_BTC_TRANS_LEGACY, Rules::Legacy};
const Coin kLitecoinSegwit{"LitecoinSegwit", VOR_COINTYPE_LTC, VOR_BTC_TRANS_SEGWIT, Rules::Segwit};
const Coin kCash{"BitcoinCash", VOR_COINTYPE_BCH, VOR_BTC_TRANS_LEGACY, Rules::BitcoinCash};

INSTANTIATE_TEST_SUITE_P(
    Forms, PaysEveryForm,
    ::testing::Values(PaidForm{"BitcoinScriptHash",
                               {"Bitcoin", VOR_COINTYPE_BTC, VOR_BTC_TRANS_LEGACY, Rules::Legacy},
                               vorsim::base58CheckAddress(0x05, kRecipientHash),
                               kScriptHashScript},
                      PaidForm{"BitcoinWitnessScriptHash", kBitcoinSegwit,
                               *vorsim::segwitAddress("bc", kProgram32), kWitness32Script},
                      PaidForm{"UsdtScriptHash",
                               {"Usdt", VOR_COINTYPE_USDT, VOR_BTC_TRANS_LEGACY, Rules::Legacy},
                               vorsim::base58CheckAddress(0x05, kRecipientHash),
                               kScriptHashScript},
                      PaidForm{"LitecoinScriptHash", kLitecoinLegacy,
                               vorsim::base58CheckAddress(0x32, kRecipientHash), kScriptHashScript},
                      PaidForm{"LitecoinOlderScriptHash", kLitecoinLegacy,
                               vorsim::base58CheckAddress(0x05, kRecipientHash), kScriptHashScript},
                      PaidForm{"LitecoinWitnessScriptHash", kLitecoinSegwit,
                               *vorsim::segwitAddress("ltc", kProgram32), kWitness32Script},
                      PaidForm{"CashScriptHash", kCash,
                               vorsim::cashAddress("bitcoincash", true, kRecipientHash),
                               kScriptHashScript},
                      PaidForm{"CashUpperCase", kCash,
                               "BITCOINCASH:" +
                                   [] {
                                       std::string t = vorsim::cashAddress("bitcoincash", false,
                                                                           kRecipientHash);
                                       // `find` gives the colon's index, and `substr` keeps what
                                       // follows it.
                                       t = t.substr(t.find(':') + 1);
                                       for (char& c : t) c = static_cast<char>(std::toupper(c));
                                       return t;
                                   }(),
                               kKeyHashScript}),
    [](const auto& info) { return std::string(info.param.name); });

const Coin kLegacy{"BitcoinLegacy", VOR_COINTYPE_BTC, VOR_BTC_TRANS_LEGACY, Rules::Legacy};

TEST_F(BtcSigning, UsdtTransferWithChange) {
    const Coin usdt{"Usdt", VOR_COINTYPE_USDT, VOR_BTC_TRANS_LEGACY, Rules::Legacy};
    const VOR_UINT16 ctx = context(usdt);
    const BIP32_Path changePath{VOR_BOOL_TRUE, 3};
    const std::string changeAddress = address(ctx, changePath);
    const std::string to = recipient(usdt);
    OUTPUT_BTC omni[2];
    // The library builds two outputs, which come first in the signed transaction, ahead of the
    // change.
    ASSERT_EQ(VOR_BuildUSDTOutputs(ctx, to.c_str(), 123456789, omni), VOR_RV_OK);
    const std::vector<INPUT_BTC> inputs = twoInputs();
    const std::vector<OUTPUT_BTC> outputs = {omni[0], omni[1],
                                             change(changeAddress.c_str(), 90000, changePath)};
    std::string raw;
    ASSERT_EQ(sign(ctx, inputs, outputs, raw), VOR_RV_OK);

    // USDT is checked under plain legacy rules.
    const btcnode::Verdict verdict = btcnode::verify(raw, Rules::Legacy, spent(inputs));
    ASSERT_TRUE(verdict.tx);
    EXPECT_TRUE(verdict.faults.empty()) << ::testing::PrintToString(verdict.faults);
    ASSERT_EQ(verdict.tx->outputs.size(), 3u);
    EXPECT_EQ(verdict.tx->outputs[0].amount, 0u);
    // The record's trailing bytes 075bcd15 are 123456789 in hex, the amount passed to
    // `VOR_BuildUSDTOutputs`.
    EXPECT_EQ(vorsim::toHex(verdict.tx->outputs[0].script),
              "6a146f6d6e69000000000000001f00000000075bcd15");
    // Besides the zero-value record, the recipient receives 546, so the outputs total 90546 with
    // the 90000 change.
    EXPECT_EQ(verdict.tx->outputs[1].amount, 546u);
    EXPECT_EQ(verdict.tx->outputs[1].script, bitcoin::payToPubKeyHash(kRecipientHash));
    EXPECT_EQ(verdict.tx->outputs[2].script,
              bitcoin::payToPubKeyHash(btcnode::keyHash(fullPath(changePath))));
}

// Change entries by position among all outputs; a null-data record is never change, whatever
// its bytes where a payment's mark would be, and any nonzero mark counts.
TEST_F(BtcSigning, ChangeEntriesSentToTheToken) {
    const VOR_UINT16 ctx = context(kLegacy);
    const std::string first = address(ctx, BIP32_Path{VOR_BOOL_TRUE, 0});
    const std::string second = address(ctx, BIP32_Path{VOR_BOOL_TRUE, 9});
    OUTPUT_BTC marked = change(first.c_str(), 1000, BIP32_Path{VOR_BOOL_TRUE, 0});
    const uint32_t allBits = 0xFFFFFFFF;
    // Sets all 32 bits of the flag, so the test checks that any nonzero value is read as change
    // and not only `VOR_BOOL_TRUE`.
    std::memcpy(&marked.payment.isChange, &allBits, sizeof allBits);
    OUTPUT_BTC data{};
    // Fills every byte with 0xFF, including those that overlap a payment's change flag, before
    // setting the null-data fields, so the record still must not be sent as change.
    std::memset(&data, 0xFF, sizeof data);
    data.type = VOR_BTC_OUTPUT_NULL_DATA;
    data.nullData.amount = 0;
    data.nullData.dataLength = 2;
    const std::vector<OUTPUT_BTC> outputs = {
        marked, data, change(second.c_str(), 2000, BIP32_Path{VOR_BOOL_TRUE, 9})};
    // Clears the token's log so that only the signing's commands are searched below.
    token->clearReceived();
    std::string raw;
    ASSERT_EQ(sign(ctx, twoInputs(), outputs, raw), VOR_RV_OK);
    // Each path is sent as its 15 ASCII characters, hence the 0f length byte ahead of each one.
    const std::string path0 = vorsim::toHex(
        Bytes{'m', '/', '4', '4', '\'', '/', '0', '\'', '/', '0', '\'', '/', '1', '/', '0'});
    // Swaps the final character, '0' (hex 30), for '9' (hex 39), giving the path at index 9.
    const std::string path9 = path0.substr(0, path0.size() - 2) + "39";
    const std::string changePackage =
        "10230200"
        "0f" +
        path0 +
        "02"
        "0f" +
        path9;
    std::string finalPiece;
    for (const std::string& c : token->receivedHex()) {
        // Later matches overwrite earlier ones, so the last command with this prefix is kept. Its
        // first ten hex characters (five bytes) are dropped before the data.
        if (c.compare(0, 8, "00f80300") == 0) finalPiece = c.substr(10);
    }
    EXPECT_EQ(finalPiece.substr(finalPiece.size() - changePackage.size()), changePackage);
}

// No node takes a transaction without outputs, so the token never signs one.
TEST_F(BtcSigning, ZeroOutputsNeverReachTheToken) {
    const VOR_UINT16 ctx = context(kLegacy);
    std::string raw;
    // An empty output list is rejected as a bad argument, before any command is sent.
    EXPECT_EQ(sign(ctx, twoInputs(), {}, raw), VOR_RV_ARGUMENT_BAD);
    EXPECT_TRUE(raw.empty());
    EXPECT_TRUE(token->receivedHex().empty());
}

// What the token will not sign, and failures on the way back.
struct Refusal {
    const char* name;
    std::function<void(vorsim::SimToken&)> arrange;
    // With the default paid amount of 1000, the outputs total 1100. In `MoreOutThanIn`, 99901 +
    // 100 = 100001 is one more than the inputs hold.
    BIP32_Path changeDeclared;  // the change output's address is that of {1, 0}
    uint64_t paid;
    VOR_RV expected;
};

class TokenRefuses : public BtcSigning, public ::testing::WithParamInterface<Refusal> {};

TEST_P(TokenRefuses, NothingSignedReachesTheCaller) {
    const Refusal& r = GetParam();
    const VOR_UINT16 ctx = context(kLegacy);
    const std::string changeAddress = address(ctx, BIP32_Path{VOR_BOOL_TRUE, 0});
    const std::string to = recipient(kLegacy);
    r.arrange(*token);
    // A sentinel value: `sign` overwrites `raw` only on success, so it still reading "kept" shows
    // no signed text reached the caller.
    std::string raw = "kept";
    EXPECT_EQ(
        sign(ctx, twoInputs(),
             {payment(to.c_str(), r.paid), change(changeAddress.c_str(), 100, r.changeDeclared)},
             raw),
        r.expected);
    EXPECT_EQ(raw, "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenRefuses,
    ::testing::Values(Refusal{"ChangeToAnotherKey", [](vorsim::SimToken&) {},
                              BIP32_Path{VOR_BOOL_TRUE, 5}, 1000, VOR_RV_SIGN_FAILED},
                      Refusal{"MoreOutThanIn", [](vorsim::SimToken&) {},
                              BIP32_Path{VOR_BOOL_TRUE, 0}, 99901, VOR_RV_SIGN_FAILED},
                      Refusal{"SignFailedStatus",
                              [](vorsim::SimToken& t) { t.forceStatus("002a00", 0x6F09, 1); },
                              BIP32_Path{VOR_BOOL_TRUE, 0}, 1000, VOR_RV_SIGN_FAILED},
                      Refusal{"ShortPages",
                              [](vorsim::SimToken& t) {
                                  // The simulated token returns one page fewer than the signing
                                  // expects, which the library reports as a transmit error rather
                                  // than a signing failure.
                                  t.modify([](vorsim::TokenState& s) { s.btcPageShortfall = 1; });
                              },
                              BIP32_Path{VOR_BOOL_TRUE, 0}, 1000, VOR_RV_TRANSMIT_ERROR},
                      Refusal{"SelectRefused",
                              [](vorsim::SimToken& t) {
                                  VOR_UINT16 ids[8];
                                  VOR_ListDeviceHid(ids);
                                  VOR_IsBootLoader(ids[0]);
                                  // Forces one refusal status on the BTC applet selection, so the
                                  // signing cannot activate the applet and the call must end as a
                                  // transmit error.
                                  t.forceStatus(cointest::kSelectBtcHex, 0x6A82, 1);
                              },
                              BIP32_Path{VOR_BOOL_TRUE, 0}, 1000, VOR_RV_TRANSMIT_ERROR}),
    [](const auto& info) { return std::string(info.param.name); });

// The applet refuses the coin type at activation: no handle is written and nothing is kept, so
// the handle it had signs nothing.
TEST_F(BtcSigning, UnsupportedCoinTypeIsNotKept) {
    // The coin type 4 is not one the applet accepts, so activation fails with `VOR_RV_ERROR`.
    const CONTEXT_PARAMS_BTC params{static_cast<VOR_ENUM_COINTYPE_BTC>(4), kMainPath,
                                    VOR_BTC_TRANS_LEGACY};
    VOR_UINT16 ctx = 0xEEEE;
    ASSERT_EQ(VOR_CreateContextBTC(params, device, &ctx), VOR_RV_ERROR);
    // A failed creation must leave the caller's handle variable as it was.
    EXPECT_EQ(ctx, 0xEEEE);
    // Uses the number one below the handle issued next, which this test expects no context to
    // hold. Signing with it must be rejected as a bad argument without a single command reaching
    // the token.
    const VOR_UINT16 refused = static_cast<VOR_UINT16>(context(kLegacy) - 1);
    std::string raw = "kept";
    const std::string to = recipient(kLegacy);
    EXPECT_EQ(sign(refused, twoInputs(), {payment(to.c_str(), 1000)}, raw), VOR_RV_ARGUMENT_BAD);
    EXPECT_TRUE(token->receivedHex().empty());
    EXPECT_EQ(raw, "kept");
}

// Extended keys of the published BIP-32 test vector 1 (the token's default seed).
TEST_F(BtcSigning, PublishedExtendedKeys) {
    std::ifstream in(VOR_TEST_DATA_DIR "/bip32_vectors.txt");
    std::string line;
    size_t rows = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string path, xpub;
        fields >> path >> xpub;
        // Only lines starting with a path are rows; blank lines and others are skipped, and
        // exactly six must be found.
        if (path.empty() || path[0] != 'm') continue;
        ++rows;
        const VOR_UINT16 ctx = createBtc(VOR_COINTYPE_BTC, VOR_BTC_TRANS_LEGACY, path.c_str());
        char* text = nullptr;
        ASSERT_EQ(VOR_GetMainHDNodeBTC(ctx, &text), VOR_RV_OK) << path;
        EXPECT_EQ(take(text), xpub) << path;
        if (path == "m/0'/1/2'/2/1000000000") {
            const VOR_UINT16 parent =
                createBtc(VOR_COINTYPE_BTC, VOR_BTC_TRANS_LEGACY, "m/0'/1/2'");
            // The change field holds 2, and under parent m/0'/1/2' with index 1000000000 the node
            // must match that of m/0'/1/2'/2/1000000000. So the field's value is taken as the next
            // path component.
            ASSERT_EQ(VOR_GetHDNodeBTC(
                          parent, BIP32_Path{static_cast<VOR_ENUM_BOOL>(2), 1000000000}, &text),
                      VOR_RV_OK);
            EXPECT_EQ(take(text), xpub);
        }
    }
    EXPECT_EQ(rows, 6u);
}

TEST_F(BtcSigning, AddressTagReachesTheTokenAsItsLowByte) {
    const VOR_UINT16 ctx = context(kLegacy);
    // A null output pointer is rejected before anything else is done.
    ASSERT_EQ(VOR_GetMainHDNodeBTC(ctx, nullptr), VOR_RV_ARGUMENT_BAD);
    char* text = nullptr;
    // Of the tag 0x00010102, only the low byte 0x02 is expected to reach the token.
    ASSERT_EQ(VOR_GetAddressBTC(ctx, BIP32_Path{VOR_BOOL_FALSE, 2}, 0x00010102, &text), VOR_RV_OK);
    const std::string shown = take(text);
    ASSERT_EQ(VOR_SetMyAddressBTC(ctx, BIP32_Path{VOR_BOOL_FALSE, 2}, &text), VOR_RV_OK);
    EXPECT_EQ(take(text), shown);
    EXPECT_EQ(shown, vorsim::base58CheckAddress(0x00, btcnode::keyHash("m/44'/0'/0'/0/2")));
    // Expects exactly two commands beginning with this prefix during the test.
    EXPECT_EQ(sent("00f60200"), 2u);
}

}  // namespace
