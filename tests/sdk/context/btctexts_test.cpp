// The texts of the Bitcoin-family functions, the PIN and the key-path prefix: each one that
// denotes exactly one value goes out as that value; any other is refused and the device hears
// nothing of it.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "addresstext.h"
#include "coinfixture.h"

namespace cointest {
namespace {

// The same id as upper-case text is kept so UpperCaseIdSendsTheSameCommands can require identical
// traffic.
const char kPrevTx[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const char kPrevTxUpper[] = "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF";
const char kLegacyAddress[] = "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa";
const char kSegwitAddress[] = "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4";
// Includes the bitcoincash: prefix, which the Cash cases below show is required.
const char kCashAddress[] = "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a";

// Address texts of every network's forms, written by the simulator's own encoders.
const vorsim::Bytes kHash = *vorsim::fromHex("76a04053bda0a88bda5177b86a15c3b29f559873");
// A 32-byte program gives the witness script-hash form, while kHash gives the key-hash form.
const vorsim::Bytes kScriptHash32(32, 0x5c);
// The cases below use 0x00 and 0x05 as Bitcoin versions, 0x30 and 0x32 as Litecoin versions, and
// also accept 0x05 on Litecoin.
std::string base58(uint8_t version) { return vorsim::base58CheckAddress(version, kHash); }
std::string witness(const char* part, const vorsim::Bytes& program = kHash) {
    return *vorsim::segwitAddress(part, program);
}
// scriptHash selects the script-hash version of the same 20-byte hash under the given prefix.
std::string cash(const char* prefix, bool scriptHash = false) {
    return vorsim::cashAddress(prefix, scriptHash, kHash);
}
// A Litecoin key-hash text, used wherever an address from the wrong network is needed.
const std::string kLitecoinAddress = base58(0x30);
// Upper-cases the whole text, prefix included, so the result uses one case throughout.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

class BtcTexts : public CoinFixture {
protected:
    // A context used last, so that its calls send no activation, with its traffic forgotten.
    VOR_UINT16 usedContext(VOR_ENUM_COINTYPE_BTC coinType = VOR_COINTYPE_BTC,
                           VOR_BTC_TRANS_TYPE transType = VOR_BTC_TRANS_LEGACY) {
        const VOR_UINT16 id = createBtc(coinType, transType);
        EXPECT_EQ(VOR_SetUnitBTC(id, VOR_BTC_UNIT_BTC), VOR_RV_OK);
        token->clearReceived();
        return id;
    }
    // One input at index 1 worth 60000 with no key path, one 50000 payment and lock time 0. On
    // success, raw receives the transaction text.
    VOR_RV sign(VOR_UINT16 id, const char* prevTx, const char* address, char** raw) {
        const INPUT_BTC input{prevTx, 1, 60000, BIP32_Path{VOR_BOOL_FALSE, 0}};
        OUTPUT_BTC output{};
        output.type = VOR_BTC_OUTPUT_PAYMENT;
        output.payment.address = address;
        output.payment.amount = 50000;
        return VOR_SignTransactionBTC(id, &input, 1, &output, 1, 0, raw);
    }
};

struct PrevTxCase {
    const char* name;
    std::string prevTx;
    const char* address;
    VOR_RV code;
};

class BtcPrevTx : public BtcTexts, public testing::WithParamInterface<PrevTxCase> {};

// A refused text must return its code, leave raw null and send nothing to the token.
TEST_P(BtcPrevTx, RefusedWithoutTraffic) {
    const VOR_UINT16 id = usedContext();
    char* raw = nullptr;
    EXPECT_EQ(sign(id, GetParam().prevTx.c_str(), GetParam().address, &raw), GetParam().code);
    EXPECT_EQ(raw, nullptr);
    EXPECT_TRUE(token->receivedHex().empty());
}

// kId is a std::string so that substr and + can build the variants.
const std::string kId = kPrevTx;

// notHex and blankInside keep 64 characters (62 + "zz", and 31 + " " + 32) so that only the
// characters are wrong. The last four cases keep a valid id and vary the address.
INSTANTIATE_TEST_SUITE_P(
    Cases, BtcPrevTx,
    testing::Values(PrevTxCase{"sixtyThreeDigits", kId.substr(1), kLegacyAddress,
                               VOR_RV_ARGUMENT_BAD},
                    PrevTxCase{"sixtyFiveDigits", kId + "0", kLegacyAddress, VOR_RV_ARGUMENT_BAD},
                    PrevTxCase{"sixtySixDigits", kId + "00", kLegacyAddress, VOR_RV_ARGUMENT_BAD},
                    PrevTxCase{"prefixed", "0x" + kId, kLegacyAddress, VOR_RV_ARGUMENT_BAD},
                    PrevTxCase{"notHex", kId.substr(2) + "zz", kLegacyAddress, VOR_RV_ARGUMENT_BAD},
                    PrevTxCase{"blankInside", kId.substr(0, 31) + " " + kId.substr(32),
                               kLegacyAddress, VOR_RV_ARGUMENT_BAD},
                    PrevTxCase{"empty", "", kLegacyAddress, VOR_RV_ARGUMENT_BAD},
                    PrevTxCase{"addressWithBadChecksum", kId, "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNb",
                               VOR_RV_ARGUMENT_BAD},
                    PrevTxCase{"testNetworkAddress", kId, "mipcBbFg9gMiCh81Kj8tqqdgoZub1ZJRfn",
                               VOR_RV_ARGUMENT_BAD},
                    PrevTxCase{"cashAddressOnBitcoin", kId, kCashAddress, VOR_RV_ARGUMENT_BAD},
                    PrevTxCase{"notAnAddress", kId, "x", VOR_RV_ARGUMENT_BAD}),
    [](const auto& info) { return info.param.name; });

// Each coin pays only its own network's addresses; a refused one sends nothing.
struct AddressCase {
    const char* name;
    VOR_ENUM_COINTYPE_BTC coinType;
    VOR_BTC_TRANS_TYPE transType;
    std::string address;
    VOR_RV code;
};

class CoinAddress : public BtcTexts, public testing::WithParamInterface<AddressCase> {};

TEST_P(CoinAddress, PaidOnlyOnItsOwnNetwork) {
    const AddressCase& c = GetParam();
    const VOR_UINT16 id = usedContext(c.coinType, c.transType);
    char* raw = nullptr;
    EXPECT_EQ(sign(id, kPrevTx, c.address.c_str(), &raw), c.code);
    // On success, take consumes the returned text. On refusal, nothing may be returned or sent.
    if (c.code == VOR_RV_OK) {
        take(raw);
    } else {
        EXPECT_EQ(raw, nullptr);
        EXPECT_TRUE(token->receivedHex().empty());
    }
}

constexpr VOR_BTC_TRANS_TYPE kLegacy = VOR_BTC_TRANS_LEGACY;
constexpr VOR_BTC_TRANS_TYPE kSegwit = VOR_BTC_TRANS_SEGWIT;

// USDT accepts the Bitcoin forms. Litecoin also accepts version 0x05. Cash accepts only the exact
// bitcoincash prefix, in either case.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoinAddress,
    testing::Values(
        AddressCase{"bitcoinKeyHash", VOR_COINTYPE_BTC, kLegacy, base58(0x00), VOR_RV_OK},
        AddressCase{"bitcoinScriptHash", VOR_COINTYPE_BTC, kLegacy, base58(0x05), VOR_RV_OK},
        AddressCase{"bitcoinWitnessKeyHash", VOR_COINTYPE_BTC, kSegwit, witness("bc"), VOR_RV_OK},
        AddressCase{"bitcoinWitnessScriptHash", VOR_COINTYPE_BTC, kSegwit,
                    witness("bc", kScriptHash32), VOR_RV_OK},
        AddressCase{"litecoinKeyHashOnBitcoin", VOR_COINTYPE_BTC, kLegacy, base58(0x30),
                    VOR_RV_ARGUMENT_BAD},
        AddressCase{"litecoinScriptHashOnBitcoin", VOR_COINTYPE_BTC, kLegacy, base58(0x32),
                    VOR_RV_ARGUMENT_BAD},
        AddressCase{"litecoinWitnessOnBitcoin", VOR_COINTYPE_BTC, kSegwit, witness("ltc"),
                    VOR_RV_ARGUMENT_BAD},
        AddressCase{"bitcoinScriptHashOnUsdt", VOR_COINTYPE_USDT, kLegacy, base58(0x05), VOR_RV_OK},
        AddressCase{"litecoinKeyHashOnUsdt", VOR_COINTYPE_USDT, kLegacy, base58(0x30),
                    VOR_RV_ARGUMENT_BAD},
        AddressCase{"litecoinWitnessOnUsdt", VOR_COINTYPE_USDT, kSegwit, witness("ltc"),
                    VOR_RV_ARGUMENT_BAD},
        AddressCase{"litecoinKeyHash", VOR_COINTYPE_LTC, kLegacy, base58(0x30), VOR_RV_OK},
        AddressCase{"litecoinScriptHash", VOR_COINTYPE_LTC, kLegacy, base58(0x32), VOR_RV_OK},
        AddressCase{"litecoinOlderScriptHash", VOR_COINTYPE_LTC, kLegacy, base58(0x05), VOR_RV_OK},
        AddressCase{"litecoinWitnessKeyHash", VOR_COINTYPE_LTC, kSegwit, witness("ltc"), VOR_RV_OK},
        AddressCase{"litecoinWitnessScriptHash", VOR_COINTYPE_LTC, kSegwit,
                    witness("ltc", kScriptHash32), VOR_RV_OK},
        AddressCase{"bitcoinKeyHashOnLitecoin", VOR_COINTYPE_LTC, kLegacy, base58(0x00),
                    VOR_RV_ARGUMENT_BAD},
        AddressCase{"bitcoinWitnessOnLitecoin", VOR_COINTYPE_LTC, kSegwit, witness("bc"),
                    VOR_RV_ARGUMENT_BAD},
        AddressCase{"cashKeyHash", VOR_COINTYPE_BCH, kLegacy, cash("bitcoincash"), VOR_RV_OK},
        AddressCase{"cashScriptHash", VOR_COINTYPE_BCH, kLegacy, cash("bitcoincash", true),
                    VOR_RV_OK},
        AddressCase{"cashUpperCase", VOR_COINTYPE_BCH, kLegacy, upper(cash("bitcoincash")),
                    VOR_RV_OK},
        AddressCase{"cashTestNetwork", VOR_COINTYPE_BCH, kLegacy, cash("bchtest"),
                    VOR_RV_ARGUMENT_BAD},
        AddressCase{"cashOtherPrefix", VOR_COINTYPE_BCH, kLegacy, cash("bitcoincashx"),
                    VOR_RV_ARGUMENT_BAD},
        AddressCase{"bitcoinKeyHashOnCash", VOR_COINTYPE_BCH, kLegacy, base58(0x00),
                    VOR_RV_ARGUMENT_BAD}),
    [](const auto& info) { return info.param.name; });

// The refusal comes before the context's activation.
TEST_F(BtcTexts, BadTextsOfAContextNotUsedLastSendNothing) {
    // The USDT context is created first and another is used after it, so idle is not the last used
    // and any call reaching the device would first have to activate it.
    const VOR_UINT16 idle = usedContext(VOR_COINTYPE_USDT);
    usedContext();
    char* raw = nullptr;
    // "0x00" is neither 64 digits nor plain hex.
    EXPECT_EQ(sign(idle, "0x00", kLegacyAddress, &raw), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(sign(idle, kPrevTx, kCashAddress, &raw), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(sign(idle, kPrevTx, kLitecoinAddress.c_str(), &raw), VOR_RV_ARGUMENT_BAD);
    // Room for the two records the builder fills: null data and payment.
    OUTPUT_BTC outputs[2];
    // Bad recipients are refused by the builder as well, and the final check shows none of these
    // calls sent traffic.
    EXPECT_EQ(VOR_BuildUSDTOutputs(idle, kLitecoinAddress.c_str(), 1, outputs),
              VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_BuildUSDTOutputs(idle, kCashAddress, 1, outputs), VOR_RV_ARGUMENT_BAD);
    EXPECT_TRUE(token->receivedHex().empty());
}

TEST_F(BtcTexts, UpperCaseIdSendsTheSameCommands) {
    const VOR_UINT16 id = usedContext();
    char* raw = nullptr;
    ASSERT_EQ(sign(id, kPrevTx, kLegacyAddress, &raw), VOR_RV_OK);
    // The lower-case run's text and commands are saved, and traffic is cleared so that the
    // upper-case run must reproduce both exactly.
    const std::string lowerRaw = take(raw);
    const std::vector<std::string> lowerSent = token->receivedHex();
    token->clearReceived();
    ASSERT_EQ(sign(id, kPrevTxUpper, kLegacyAddress, &raw), VOR_RV_OK);
    EXPECT_EQ(take(raw), lowerRaw);
    EXPECT_EQ(token->receivedHex(), lowerSent);
}

// The USDT recipient must be an address the context's coin can pay, on a Bitcoin or USDT
// context; the records stay untouched otherwise.
struct RecipientCase {
    const char* name;
    VOR_ENUM_COINTYPE_BTC coinType;
    const char* recipient;
    VOR_RV code;
};

class UsdtRecipient : public BtcTexts, public testing::WithParamInterface<RecipientCase> {};

TEST_P(UsdtRecipient, FilledOnlyForAPayableAddress) {
    const VOR_UINT16 id = usedContext(GetParam().coinType);
    OUTPUT_BTC outputs[2];
    // Filling with 0xEE makes any write visible to the memcmp on failure.
    std::memset(outputs, 0xEE, sizeof outputs);
    EXPECT_EQ(VOR_BuildUSDTOutputs(id, GetParam().recipient, 7, outputs), GetParam().code);
    if (GetParam().code == VOR_RV_OK) {
        EXPECT_EQ(outputs[0].type, VOR_BTC_OUTPUT_NULL_DATA);
        // EXPECT_EQ on two char pointers compares addresses, so the record must hold the caller's
        // own pointer.
        EXPECT_EQ(outputs[1].payment.address, GetParam().recipient);
    } else {
        OUTPUT_BTC untouched[2];
        std::memset(untouched, 0xEE, sizeof untouched);
        EXPECT_EQ(std::memcmp(outputs, untouched, sizeof outputs), 0);
    }
    // Building the records sends nothing to the token in any case.
    EXPECT_TRUE(token->receivedHex().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsdtRecipient,
    testing::Values(
        RecipientCase{"legacy", VOR_COINTYPE_USDT, kLegacyAddress, VOR_RV_OK},
        RecipientCase{"segwit", VOR_COINTYPE_USDT, kSegwitAddress, VOR_RV_OK},
        // USDT's records live on Bitcoin alone.
        RecipientCase{"cashOnCash", VOR_COINTYPE_BCH, kCashAddress, VOR_RV_ARGUMENT_BAD},
        RecipientCase{"badChecksum", VOR_COINTYPE_USDT, "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNb",
                      VOR_RV_ARGUMENT_BAD},
        RecipientCase{"notAnAddress", VOR_COINTYPE_USDT, "x", VOR_RV_ARGUMENT_BAD},
        RecipientCase{"empty", VOR_COINTYPE_USDT, "", VOR_RV_ARGUMENT_BAD},
        RecipientCase{"cashOnBitcoin", VOR_COINTYPE_USDT, kCashAddress, VOR_RV_ARGUMENT_BAD},
        RecipientCase{"litecoinOnUsdt", VOR_COINTYPE_USDT, kLitecoinAddress.c_str(),
                      VOR_RV_ARGUMENT_BAD},
        RecipientCase{"legacyOnCash", VOR_COINTYPE_BCH, kLegacyAddress, VOR_RV_ARGUMENT_BAD}),
    [](const auto& info) { return info.param.name; });

// A PIN is digits; any other character would reach the device as a wrong digit and cost a try.
struct PinCase {
    const char* name;
    const char* pin;
    VOR_RV code;
    std::vector<std::string> sent;
};

class PinText : public BtcTexts, public testing::WithParamInterface<PinCase> {};

TEST_P(PinText, DigitsOnly) {
    const VOR_UINT16 id = usedContext();
    // retry starts at 99. A refusal must leave it there and leave the simulated token's tries at
    // 5, proving no PIN reached it.
    unsigned long retry = 99;
    EXPECT_EQ(VOR_VerifyPIN(id, GetParam().pin, &retry), GetParam().code);
    // The exact command list is compared; every refused case expects an empty list.
    EXPECT_EQ(token->receivedHex(), GetParam().sent);
    if (GetParam().code == VOR_RV_ARGUMENT_BAD) {
        EXPECT_EQ(retry, 99u);
        EXPECT_EQ(token->state().pinTriesLeft, 5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PinText,
    testing::Values(PinCase{"right", "123456", VOR_RV_OK, {"0020020006010203040506"}},
                    PinCase{"letter", "12345a", VOR_RV_ARGUMENT_BAD, {}},
                    PinCase{"blank", "123 456", VOR_RV_ARGUMENT_BAD, {}},
                    PinCase{"sign", "-12345", VOR_RV_ARGUMENT_BAD, {}}),
    [](const auto& info) { return info.param.name; });

// A key-path prefix is "m" and levels of a decimal index below 2^31, hardened with ' or h; any
// other text is refused at creation, before anything is sent or registered.
struct PrefixCase {
    const char* name;
    const char* prefix;
    VOR_RV code;
};

class KeyPathPrefix : public BtcTexts, public testing::WithParamInterface<PrefixCase> {};

TEST_P(KeyPathPrefix, CheckedAtCreation) {
    // There is no usedContext here, so traffic from the fixture's setup is cleared first.
    token->clearReceived();
    VOR_UINT16 btc = 0xEEEE;
    VOR_UINT16 eth = 0xEEEE;
    // The same prefix goes to both the BTC and ETH creators, which must agree on the result.
    const CONTEXT_PARAMS_BTC btcParams{VOR_COINTYPE_BTC, GetParam().prefix, VOR_BTC_TRANS_LEGACY};
    const CONTEXT_PARAMS_ETH ethParams{GetParam().prefix, 1};
    EXPECT_EQ(VOR_CreateContextBTC(btcParams, device, &btc), GetParam().code);
    EXPECT_EQ(VOR_CreateContextETH(ethParams, device, &eth), GetParam().code);
    if (GetParam().code == VOR_RV_OK) {
        contexts.push_back(btc);
        contexts.push_back(eth);
        // Across both creations, kSelectBtcHex must have been sent exactly once.
        EXPECT_EQ(sent(kSelectBtcHex), 1u);
    } else {
        // A refused creation must leave each handle at its 0xEEEE preset.
        EXPECT_EQ(btc, 0xEEEE);
        EXPECT_EQ(eth, 0xEEEE);
        EXPECT_TRUE(token->receivedHex().empty());
    }
}

// 2147483647 is 2^31 − 1, the largest index allowed. 2147483648 unhardened and 4294967296 are both
// refused, as is a trailing blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyPathPrefix,
    testing::Values(PrefixCase{"root", "m", VOR_RV_OK},
                    PrefixCase{"account", "m/44'/0'/0'", VOR_RV_OK},
                    PrefixCase{"hardenedWithH", "m/44h/0h/0h", VOR_RV_OK},
                    PrefixCase{"deep", "m/0'/1/2'/2/1000000000", VOR_RV_OK},
                    PrefixCase{"largestIndex", "m/2147483647'", VOR_RV_OK},
                    PrefixCase{"empty", "", VOR_RV_ARGUMENT_BAD},
                    PrefixCase{"withoutRoot", "44'/0'/0'", VOR_RV_ARGUMENT_BAD},
                    PrefixCase{"upperCaseRoot", "M/44'/0'", VOR_RV_ARGUMENT_BAD},
                    PrefixCase{"trailingSlash", "m/44'/0'/", VOR_RV_ARGUMENT_BAD},
                    PrefixCase{"emptyLevel", "m//0", VOR_RV_ARGUMENT_BAD},
                    PrefixCase{"letterInIndex", "m/4x'", VOR_RV_ARGUMENT_BAD},
                    PrefixCase{"twoMarks", "m/44''", VOR_RV_ARGUMENT_BAD},
                    PrefixCase{"negative", "m/-1", VOR_RV_ARGUMENT_BAD},
                    PrefixCase{"indexOfTheHardenedRange", "m/2147483648", VOR_RV_ARGUMENT_BAD},
                    PrefixCase{"indexBeyond32Bits", "m/4294967296'", VOR_RV_ARGUMENT_BAD},
                    PrefixCase{"blank", "m/44' ", VOR_RV_ARGUMENT_BAD}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace cointest
