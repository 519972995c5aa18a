// Calls whose result no node would accept are refused before anything reaches the token, not
// even the activation of their context; their sound neighbours go through.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "addresstext.h"
#include "coinfixture.h"

namespace cointest {
namespace {

// Declared ahead because AcceptanceCase's call takes a NodeAcceptance reference.
class NodeAcceptance;

struct AcceptanceCase {
    const char* name;
    std::function<VOR_RV(NodeAcceptance&)> call;
    VOR_RV code;
};

// Each context is fresh and not marked as used last, so any call on it that gets past its
// checks sends the activation first.
class NodeAcceptance : public CoinFixture, public testing::WithParamInterface<AcceptanceCase> {
public:
    // Public wrappers let the case lambdas, which are not members, reach the fixture's protected
    // helpers and device.
    VOR_UINT16 bitcoinFamily(VOR_ENUM_COINTYPE_BTC coinType) { return createBtc(coinType); }
    VOR_UINT16 ethereum() { return createEth(); }
    VOR_UINT16 deviceID() const { return device; }
};

// A refused case must leave the token with no traffic at all since the fixture's setup. Accepted
// cases may send anything.
TEST_P(NodeAcceptance, RefusedBeforeSendingOrAccepted) {
    EXPECT_EQ(GetParam().call(*this), GetParam().code);
    if (GetParam().code != VOR_RV_OK) {
        EXPECT_TRUE(token->receivedHex().empty());
    }
}

// 21,000,000 coins of 10^8 units each is 2.1e15 units. The Litecoin figure is 8.4e15.
constexpr uint64_t kBitcoinSupply = 21'000'000ull * 100'000'000ull;
constexpr uint64_t kLitecoinSupply = 84'000'000ull * 100'000'000ull;
constexpr uint64_t k2To63 = 1ull << 63;

const char kPrevTx[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const char kBitcoinAddress[] = "1BpEi6DfDAUFd7GtittLSdBeYJvcoaVggu";
const char kCashAddress[] = "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a";
// A Litecoin address text built from version byte 0x30 and a 20-byte hash by Base58Check.
const std::string kLitecoinAddress =
    vorsim::base58CheckAddress(0x30, *vorsim::fromHex("76a04053bda0a88bda5177b86a15c3b29f559873"));
const char kEthRecipient[] = "3535353535353535353535353535353535353535";

OUTPUT_BTC payment(uint64_t amount, const char* address = kBitcoinAddress) {
    OUTPUT_BTC output{};
    output.type = VOR_BTC_OUTPUT_PAYMENT;
    output.payment.address = address;
    output.payment.amount = amount;
    return output;
}

// length data bytes are filled with 0x5A, so the record's data is never left unset.
OUTPUT_BTC nullData(uint64_t amount, VOR_UINT16 length) {
    OUTPUT_BTC output{};
    output.type = VOR_BTC_OUTPUT_NULL_DATA;
    output.nullData.amount = amount;
    output.nullData.dataLength = length;
    std::memset(output.nullData.data, 0x5A, length);
    return output;
}

// One input per amount, numbered 0, 1, and so on, all from kPrevTx on path change false, index 0.
VOR_RV signBtc(VOR_UINT16 context, const std::vector<uint64_t>& inputAmounts,
               const std::vector<OUTPUT_BTC>& outputs) {
    std::vector<INPUT_BTC> inputs;
    for (size_t i = 0; i < inputAmounts.size(); ++i) {
        inputs.push_back(INPUT_BTC{kPrevTx, static_cast<VOR_UINT16>(i), inputAmounts[i],
                                   BIP32_Path{VOR_BOOL_FALSE, 0}});
    }
    return released([&](char** raw) {
        return VOR_SignTransactionBTC(context, inputs.data(),
                                      static_cast<VOR_UINT16>(inputs.size()), outputs.data(),
                                      static_cast<VOR_UINT16>(outputs.size()), 0, raw);
    });
}

VOR_RV signEth(VOR_UINT16 context, const char* recipient) {
    return released([&](char** raw) {
        return VOR_SignTransactionETH(context, BIP32_Path{VOR_BOOL_FALSE, 0}, 0, 21000, "1000",
                                      recipient, "", "", raw);
    });
}

// A Bitcoin-family signing of one coin.
AcceptanceCase signing(const char* name, VOR_ENUM_COINTYPE_BTC coinType,
                       std::vector<uint64_t> inputAmounts, std::vector<OUTPUT_BTC> outputs,
                       VOR_RV code) {
    return {name,
            [=](NodeAcceptance& t) {
                return signBtc(t.bitcoinFamily(coinType), inputAmounts, outputs);
            },
            code};
}

// One input and one output in arrays that are there, passed with the counts given: a count
// of 0 says that a valid array holds nothing.
AcceptanceCase counted(const char* name, VOR_UINT16 inputCount, VOR_UINT16 outputCount,
                       VOR_RV code) {
    return {name,
            [=](NodeAcceptance& t) {
                const VOR_UINT16 context = t.bitcoinFamily(VOR_COINTYPE_BTC);
                const INPUT_BTC input{kPrevTx, 0, 1000, BIP32_Path{VOR_BOOL_FALSE, 0}};
                const OUTPUT_BTC output = payment(1000);
                return released([&](char** raw) {
                    return VOR_SignTransactionBTC(context, &input, inputCount, &output, outputCount,
                                                  0, raw);
                });
            },
            code};
}

AcceptanceCase usdtOutputs(const char* name, VOR_ENUM_COINTYPE_BTC coinType, const char* recipient,
                           VOR_RV code) {
    return {name,
            [=](NodeAcceptance& t) {
                OUTPUT_BTC outputs[2];
                return VOR_BuildUSDTOutputs(t.bitcoinFamily(coinType), recipient, 1, outputs);
            },
            code};
}

// An address text longer than any address, paid or made a USDT recipient.
const std::string kLongText(100'000, 'z');
const std::string kLongerText(200'000, 'z');
// A valid address behind 100,000 blanks, which must not be accepted as that address.
const std::string kBlankPaddedAddress = std::string(100'000, ' ') + kBitcoinAddress;

// transType is written by bytes. id changes exactly when creation succeeds. That context is made
// outside createBtc, so it is not in the fixture's list and is cleared here.
AcceptanceCase bitcoinCreation(const char* name, uint32_t transType, VOR_RV code) {
    return {name,
            [=](NodeAcceptance& t) {
                CONTEXT_PARAMS_BTC params{VOR_COINTYPE_BTC, "m/44'/0'/0'", VOR_BTC_TRANS_LEGACY};
                std::memcpy(&params.transType, &transType, sizeof transType);
                VOR_UINT16 id = 0xEEEE;
                const VOR_RV rv = VOR_CreateContextBTC(params, t.deviceID(), &id);
                EXPECT_EQ(id != 0xEEEE, rv == VOR_RV_OK);
                if (rv == VOR_RV_OK) VOR_ClearContext(id);
                return rv;
            },
            code};
}

// Every raw unit value given here must be refused.
AcceptanceCase unit(const char* name, uint32_t value) {
    return {name,
            [=](NodeAcceptance& t) {
                VOR_BTC_UNIT_TYPE unitType{};
                std::memcpy(&unitType, &value, sizeof value);
                return VOR_SetUnitBTC(t.bitcoinFamily(VOR_COINTYPE_BTC), unitType);
            },
            VOR_RV_ARGUMENT_BAD};
}

// Outputs of the whole supply each, so many that their sum passes 2^64 and wraps to less than
// the supply.
std::vector<OUTPUT_BTC> wrappingOutputs() {
    // UINT64_MAX / 2.1e15 is 8784, so there are 8785 outputs. Their total,
    // 18,448,500,000,000,000,000, passes 2^64 and wraps to about 1.756e15, which is below the
    // supply.
    const size_t count = static_cast<size_t>(UINT64_MAX / kBitcoinSupply) + 1;
    return std::vector<OUTPUT_BTC>(count, payment(kBitcoinSupply));
}

constexpr VOR_RV kBad = VOR_RV_ARGUMENT_BAD;
constexpr VOR_RV kOk = VOR_RV_OK;

// Each amount, and the sum of the inputs and of the outputs, is checked against the coin's supply.
// wholeSupply shows that exactly the supply is accepted. Litecoin is held to its own larger
// supply. The wrapping cases show that an overflowing sum is refused rather than wrapped.
INSTANTIATE_TEST_SUITE_P(
    MoneySupply, NodeAcceptance,
    testing::Values(
        signing("outputOf2To63", VOR_COINTYPE_BTC, {1000}, {payment(k2To63)}, kBad),
        signing("outputOfAllBits", VOR_COINTYPE_BTC, {1000}, {payment(UINT64_MAX)}, kBad),
        signing("outputAboveTheSupply", VOR_COINTYPE_BTC, {kBitcoinSupply},
                {payment(kBitcoinSupply + 1)}, kBad),
        signing("outputsSummingAboveTheSupply", VOR_COINTYPE_BTC, {1000},
                {payment(kBitcoinSupply / 2 + 1), payment(kBitcoinSupply / 2)}, kBad),
        signing("outputsWhoseSumWrapsPast2To64", VOR_COINTYPE_BTC, {kBitcoinSupply},
                wrappingOutputs(), kBad),
        signing("nullDataAmountAboveTheSupply", VOR_COINTYPE_BTC, {1000},
                {nullData(kBitcoinSupply + 1, 4)}, kBad),
        signing("inputAboveTheSupply", VOR_COINTYPE_BTC, {k2To63}, {payment(1000)}, kBad),
        signing("inputsSummingAboveTheSupply", VOR_COINTYPE_BTC,
                {kBitcoinSupply / 2 + 1, kBitcoinSupply / 2}, {payment(1000)}, kBad),
        signing("inputsWrappingPast2To64", VOR_COINTYPE_BTC, {k2To63, k2To63}, {payment(1000)},
                kBad),
        signing("wholeSupply", VOR_COINTYPE_BTC, {kBitcoinSupply / 2, kBitcoinSupply / 2},
                {payment(kBitcoinSupply)}, kOk),
        signing("cashOutputAboveTheSupply", VOR_COINTYPE_BCH, {kBitcoinSupply},
                {payment(kBitcoinSupply + 1, kCashAddress)}, kBad),
        signing("usdtPaymentAboveTheSupply", VOR_COINTYPE_USDT, {kBitcoinSupply},
                {payment(kBitcoinSupply + 1)}, kBad),
        signing("litecoinWholeSupply", VOR_COINTYPE_LTC, {kLitecoinSupply},
                {payment(kLitecoinSupply, kLitecoinAddress.c_str())}, kOk),
        signing("litecoinOutputAboveTheSupply", VOR_COINTYPE_LTC, {kLitecoinSupply},
                {payment(kLitecoinSupply + 1, kLitecoinAddress.c_str())}, kBad),
        signing("litecoinInputAboveTheSupply", VOR_COINTYPE_LTC, {kLitecoinSupply + 1},
                {payment(1000, kLitecoinAddress.c_str())}, kBad)),
    [](const auto& info) { return info.param.name; });

// Zero inputs or zero outputs are refused. A null-data record of exactly VOR_BTC_NULL_DATA_MAX
// bytes is accepted.
INSTANTIATE_TEST_SUITE_P(Records, NodeAcceptance,
                         testing::Values(counted("noOutputs", 1, 0, kBad),
                                         counted("noInputs", 0, 1, kBad),
                                         counted("oneOfEach", 1, 1, kOk),
                                         signing("nullDataFillingTheRecord", VOR_COINTYPE_BTC,
                                                 {1000}, {nullData(0, VOR_BTC_NULL_DATA_MAX)},
                                                 kOk)),
                         [](const auto& info) { return info.param.name; });

// An Ethereum chain id of 0, a transaction type of 2 and units of 0x100 or 0x102 are refused. A
// type of 1 (segwit) is accepted.
INSTANTIATE_TEST_SUITE_P(
    Creation, NodeAcceptance,
    testing::Values(
        AcceptanceCase{
            "chainIdZero",
            [](NodeAcceptance& t) {
                VOR_UINT16 id = 0xEEEE;
                // The refused Ethereum creation leaves id at 0xEEEE.
                const VOR_RV rv = VOR_CreateContextETH({"m/44'/60'/0'", 0}, t.deviceID(), &id);
                EXPECT_EQ(id, 0xEEEE);
                return rv;
            },
            kBad},
        bitcoinCreation("transTypeTwo", 2, kBad), bitcoinCreation("transTypeSegwit", 1, kOk),
        unit("unitOf0x100", 0x100), unit("unitOf0x102", 0x102)),
    [](const auto& info) { return info.param.name; });

// USDT outputs can be built on Bitcoin and USDT contexts only. Litecoin and Cash contexts are
// refused even with addresses of their own kind.
INSTANTIATE_TEST_SUITE_P(
    UsdtOutputs, NodeAcceptance,
    testing::Values(usdtOutputs("onBitcoin", VOR_COINTYPE_BTC, kBitcoinAddress, kOk),
                    usdtOutputs("onUsdt", VOR_COINTYPE_USDT, kBitcoinAddress, kOk),
                    usdtOutputs("onLitecoin", VOR_COINTYPE_LTC, kLitecoinAddress.c_str(), kBad),
                    usdtOutputs("onCash", VOR_COINTYPE_BCH, kCashAddress, kBad)),
    [](const auto& info) { return info.param.name; });

// Each function of one family is refused on a context of the other.
INSTANTIATE_TEST_SUITE_P(
    OtherFamily, NodeAcceptance,
    testing::Values(
        AcceptanceCase{"ethSigningOnBitcoin",
                       [](NodeAcceptance& t) {
                           return signEth(t.bitcoinFamily(VOR_COINTYPE_BTC), kEthRecipient);
                       },
                       kBad},
        AcceptanceCase{"ethAddressOnBitcoin",
                       [](NodeAcceptance& t) {
                           const VOR_UINT16 id = t.bitcoinFamily(VOR_COINTYPE_BTC);
                           return released([&](char** text) {
                               return VOR_GetAddressETH(id, BIP32_Path{VOR_BOOL_FALSE, 0}, 0, text);
                           });
                       },
                       kBad},
        AcceptanceCase{
            "bitcoinSigningOnEth",
            [](NodeAcceptance& t) { return signBtc(t.ethereum(), {1000}, {payment(1000)}); }, kBad},
        AcceptanceCase{
            "unitOnEth",
            [](NodeAcceptance& t) { return VOR_SetUnitBTC(t.ethereum(), VOR_BTC_UNIT_BTC); }, kBad},
        AcceptanceCase{"usdtOutputsOnEth",
                       [](NodeAcceptance& t) {
                           OUTPUT_BTC outputs[2];
                           return VOR_BuildUSDTOutputs(t.ethereum(), kBitcoinAddress, 1, outputs);
                       },
                       kBad}),
    [](const auto& info) { return info.param.name; });

// Address texts far longer than any address are refused for every Bitcoin-family coin, as payments
// and as USDT recipients, and so are blank-padded ones.
INSTANTIATE_TEST_SUITE_P(
    AddressTexts, NodeAcceptance,
    testing::Values(
        signing("longTextOnBitcoin", VOR_COINTYPE_BTC, {1000}, {payment(1, kLongText.c_str())},
                kBad),
        signing("longerTextOnBitcoin", VOR_COINTYPE_BTC, {1000}, {payment(1, kLongerText.c_str())},
                kBad),
        signing("longTextOnLitecoin", VOR_COINTYPE_LTC, {1000}, {payment(1, kLongText.c_str())},
                kBad),
        signing("longTextOnCash", VOR_COINTYPE_BCH, {1000}, {payment(1, kLongText.c_str())}, kBad),
        usdtOutputs("longUsdtRecipient", VOR_COINTYPE_USDT, kLongText.c_str(), kBad),
        // The decoder would read it without the blanks.
        signing("addressBehindLongBlanks", VOR_COINTYPE_BTC, {1000},
                {payment(1, kBlankPaddedAddress.c_str())}, kBad),
        usdtOutputs("usdtRecipientBehindLongBlanks", VOR_COINTYPE_USDT, kBlankPaddedAddress.c_str(),
                    kBad),
        // The hash nibble under the fourth 'c' is exactly 8: its letter must be upper case.
        AcceptanceCase{"ethRecipientWrongCaseOnANibbleOf8",
                       [](NodeAcceptance& t) {
                           return signEth(t.ethereum(),
                                          "0x1ACC08A73051525ef9dFbc3c9aB323830627Af73");
                       },
                       kBad},
        AcceptanceCase{"ethRecipientChecksummedOnANibbleOf8",
                       [](NodeAcceptance& t) {
                           // This differs from the previous case only by that letter in upper
                           // case, and it is accepted.
                           return signEth(t.ethereum(),
                                          "0x1ACC08A73051525ef9dFbc3C9aB323830627Af73");
                       },
                       kOk}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace cointest
