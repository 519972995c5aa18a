// The exported context functions: creation, clearing, the functions on any context, the family
// checks and the values refused before anything is sent.
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "coinfixture.h"

namespace cointest {
namespace {

using ContextFunctions = CoinFixture;

// The context is activated by the unit call and its traffic is then forgotten, so the timeout
// calls send only their own commands. The value goes out doubled: 600 becomes 0x04b0, which is
// 1200, and that is also what the token keeps. 0 is accepted and sent as 0000. 601 is refused with
// VOR_RV_ARGUMENT_BAD before anything is sent, so only two commands appear.
TEST_F(ContextFunctions, TimeOutIsDoubledAndBounded) {
    const VOR_UINT16 a = createBtc();
    ASSERT_EQ(VOR_SetUnitBTC(a, VOR_BTC_UNIT_BTC), VOR_RV_OK);  // activates a
    token->clearReceived();
    ASSERT_EQ(VOR_SetTimeOut(a, 0), VOR_RV_OK);
    ASSERT_EQ(VOR_SetTimeOut(a, 600), VOR_RV_OK);
    EXPECT_EQ(VOR_SetTimeOut(a, 601), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(token->receivedHex(), (std::vector<std::string>{"00fb0000", "00fb04b0"}));
    EXPECT_EQ(token->state().timeout, 1200);
}

// The first timeout call activates a. The forced statuses make the token refuse the next timeout
// and unit commands, so both calls on a return VOR_RV_ERROR. The call on b then makes a idle.
// Re-activating a sends the refused settings anyway: after the select, 240 doubled goes out as
// 01e0, and 00fa0000 goes out, before the further activation command and the unit call itself.
TEST_F(ContextFunctions, RefusedSettingsAreKeptForLaterActivations) {
    const VOR_UINT16 a = createBtc();
    const VOR_UINT16 b = createBtc();
    ASSERT_EQ(VOR_SetTimeOut(a, 10), VOR_RV_OK);
    token->forceStatus("00fb", 0x6985, 1);
    token->forceStatus("00fa", 0x6985, 1);
    EXPECT_EQ(VOR_SetTimeOut(a, 240), VOR_RV_ERROR);
    EXPECT_EQ(VOR_SetUnitBTC(a, VOR_BTC_UNIT_SATOSHI), VOR_RV_ERROR);
    ASSERT_EQ(VOR_SetTimeOut(b, 10), VOR_RV_OK);
    token->clearReceived();
    ASSERT_EQ(VOR_SetUnitBTC(a, VOR_BTC_UNIT_SATOSHI), VOR_RV_OK);
    EXPECT_EQ(token->receivedHex(), (std::vector<std::string>{kSelectBtcHex, "00fb01e0", "00fa0000",
                                                              "00f50000", "00fa0000"}));
}

// Every Bitcoin-only function on the Ethereum context returns VOR_RV_ARGUMENT_BAD. The text stays
// null, and none of the listed command prefixes goes out.
TEST_F(ContextFunctions, FamilyChecks) {
    const VOR_UINT16 eth = createEth();
    const VOR_UINT16 btc = createBtc();
    char* text = nullptr;
    const BIP32_Path path{VOR_BOOL_FALSE, 0};
    EXPECT_EQ(VOR_GetHDNodeBTC(eth, path, &text), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_GetMainHDNodeBTC(eth, &text), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_GetAddressBTC(eth, path, 0, &text), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_SetUnitBTC(eth, VOR_BTC_UNIT_BTC), VOR_RV_ARGUMENT_BAD);
    OUTPUT_BTC usdt[2];
    EXPECT_EQ(VOR_BuildUSDTOutputs(eth, "1BpEi6DfDAUFd7GtittLSdBeYJvcoaVggu", 1, usdt),
              VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_SignTransactionBTC(eth, nullptr, 0, nullptr, 0, 0, &text), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(sent("00e6") + sent("00f6") + sent("00fa") + sent("00f8"), 0u);

    // The PIN and virtual-password functions work on a context of either family. Showing the
    // virtual password through eth and cancelling it through btc acts on the same token state.
    // retry starts at 99 so that the later check proves the wrong PIN wrote it.
    unsigned long retry = 99;
    EXPECT_EQ(VOR_VerifyPIN(eth, "123456", &retry), VOR_RV_OK);
    EXPECT_EQ(VOR_VerifyPIN(btc, "123456", &retry), VOR_RV_OK);
    EXPECT_EQ(VOR_VerifyPIN(btc, "000000", &retry), VOR_RV_PIN_WRONG);
    EXPECT_EQ(retry, 4u);
    EXPECT_EQ(VOR_ShowVirtualPwd(eth), VOR_RV_OK);
    EXPECT_TRUE(token->state().virtualPasswordShown);
    EXPECT_EQ(VOR_CancelVirtualPwd(btc), VOR_RV_OK);
    EXPECT_FALSE(token->state().virtualPasswordShown);
}

// Creation without the applet fails with VOR_RV_TRANSMIT_ERROR and leaves the handle untouched.
// The test starts it at 0xEEEE to make that visible.
TEST_F(ContextFunctions, CreationOnATokenWithoutTheApplet) {
    token->modify([](vorsim::TokenState& s) {
        s.applets.erase(vorsim::kBtcAid);
        s.applets.erase(vorsim::kEthAid);
    });
    CONTEXT_PARAMS_BTC btcParams{VOR_COINTYPE_BTC, "m/44'/0'/0'", VOR_BTC_TRANS_LEGACY};
    VOR_UINT16 id = 0xEEEE;
    EXPECT_EQ(VOR_CreateContextBTC(btcParams, device, &id), VOR_RV_TRANSMIT_ERROR);
    EXPECT_EQ(id, 0xEEEE);
    CONTEXT_PARAMS_ETH ethParams{"m/44'/60'/0'", 1};
    EXPECT_EQ(VOR_CreateContextETH(ethParams, device, &id), VOR_RV_TRANSMIT_ERROR);
    EXPECT_EQ(id, 0xEEEE);

    // Neither is kept: the handles they had are no contexts.
    token->modify([](vorsim::TokenState& s) { s.applets[vorsim::kBtcAid] = 0x01080003; });
    // next - 1 and next - 2 are taken as the handles the two failed creations held. Timeout calls
    // on them are refused, and no 00fb command is sent.
    const VOR_UINT16 next = createBtc();
    EXPECT_EQ(VOR_SetTimeOut(static_cast<VOR_UINT16>(next - 1), 1), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_SetTimeOut(static_cast<VOR_UINT16>(next - 2), 1), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(sent("00fb"), 0u);
}

// Clearing a context twice is VOR_RV_OK both times, so TearDown may clear a again. After that, the
// cleared handle is refused.
TEST_F(ContextFunctions, HandlesAndDevicesThatAreGone) {
    const VOR_UINT16 a = createBtc();
    EXPECT_EQ(VOR_ClearContext(a), VOR_RV_OK);
    EXPECT_EQ(VOR_ClearContext(a), VOR_RV_OK);
    EXPECT_EQ(VOR_SetTimeOut(a, 1), VOR_RV_ARGUMENT_BAD);

    CONTEXT_PARAMS_BTC params{VOR_COINTYPE_BTC, "m", VOR_BTC_TRANS_LEGACY};
    VOR_UINT16 id = 0;
    // Device 0xFFF0 is not a connected device: creation on it is refused and id stays 0.
    EXPECT_EQ(VOR_CreateContextBTC(params, 0xFFF0, &id), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(id, 0);

    const VOR_UINT16 b = createBtc();
    // Once its device is disconnected, a context refuses its calls with VOR_RV_ARGUMENT_BAD, and
    // nothing reaches the token.
    ASSERT_EQ(VOR_DisconnetDeviceHid(device), VOR_RV_OK);
    token->clearReceived();
    char* text = nullptr;
    EXPECT_EQ(VOR_GetMainHDNodeBTC(b, &text), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_SetTimeOut(b, 1), VOR_RV_ARGUMENT_BAD);
    EXPECT_TRUE(token->receivedHex().empty());
}

// Each null pointer, whether in an argument or inside a parameter record, is refused with
// VOR_RV_ARGUMENT_BAD before any command is sent. That includes the activation of a.
TEST_F(ContextFunctions, NullPointersRefused) {
    const VOR_UINT16 a = createBtc();
    CONTEXT_PARAMS_BTC params{VOR_COINTYPE_BTC, nullptr, VOR_BTC_TRANS_LEGACY};
    VOR_UINT16 id = 0;
    EXPECT_EQ(VOR_CreateContextBTC(params, device, &id), VOR_RV_ARGUMENT_BAD);
    params.mainPath = "m";
    EXPECT_EQ(VOR_CreateContextBTC(params, device, nullptr), VOR_RV_ARGUMENT_BAD);
    CONTEXT_PARAMS_ETH ethParams{nullptr, 1};
    EXPECT_EQ(VOR_CreateContextETH(ethParams, device, &id), VOR_RV_ARGUMENT_BAD);

    unsigned long retry = 0;
    EXPECT_EQ(VOR_VerifyPIN(a, nullptr, &retry), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_VerifyPIN(a, "1", nullptr), VOR_RV_ARGUMENT_BAD);
    const BIP32_Path path{VOR_BOOL_FALSE, 0};
    EXPECT_EQ(VOR_GetHDNodeBTC(a, path, nullptr), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_GetMainHDNodeBTC(a, nullptr), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_GetAddressBTC(a, path, 0, nullptr), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_SetMyAddressBTC(a, path, nullptr), VOR_RV_ARGUMENT_BAD);
    OUTPUT_BTC usdt[2];
    EXPECT_EQ(VOR_BuildUSDTOutputs(a, nullptr, 1, usdt), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_BuildUSDTOutputs(a, "x", 1, nullptr), VOR_RV_ARGUMENT_BAD);

    char* raw = nullptr;
    INPUT_BTC input{};
    OUTPUT_BTC output{};
    EXPECT_EQ(VOR_SignTransactionBTC(a, nullptr, 1, &output, 1, 0, &raw), VOR_RV_ARGUMENT_BAD);
    // The value-initialized input still has a null prevTxHash, so it is refused even though the
    // array pointer is set.
    EXPECT_EQ(VOR_SignTransactionBTC(a, &input, 1, &output, 1, 0, &raw), VOR_RV_ARGUMENT_BAD);
    input.prevTxHash = "00";
    EXPECT_EQ(VOR_SignTransactionBTC(a, &input, 1, nullptr, 1, 0, &raw), VOR_RV_ARGUMENT_BAD);
    // The input is now filled in, but the zeroed output is still refused.
    EXPECT_EQ(VOR_SignTransactionBTC(a, &input, 1, &output, 1, 0, &raw), VOR_RV_ARGUMENT_BAD);
    // With the output made a null-data record, the call differs from a complete one only by the
    // null result pointer. raw must stay null throughout.
    output.type = VOR_BTC_OUTPUT_NULL_DATA;
    EXPECT_EQ(VOR_SignTransactionBTC(a, &input, 1, &output, 1, 0, nullptr), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(raw, nullptr);
    EXPECT_TRUE(token->receivedHex().empty());
}

// A C caller may store any 32-bit value in an enumeration field, also one with the top bit set,
// which the C++ enumeration has no room for. Values no applet byte can carry are refused before
// anything is sent; unknown output kinds are refused by the serializer.
// Written by bytes: loading such a value as the enumeration would itself be undefined.
template <class E>
void setBits(E& field, uint32_t bits) {
    // The copy must cover the whole field. A build with an enumeration of another size fails to
    // compile here instead of leaving bytes unset.
    static_assert(sizeof field == sizeof bits, "32-bit enumeration");
    std::memcpy(&field, &bits, sizeof bits);
}

// One case: a call that gets the device and a fresh BTC context, the code it must return, and the
// prefix counted by sent().
struct RawEnumCase {
    const char* name;
    std::function<VOR_RV(VOR_UINT16 device, VOR_UINT16 context)> call;
    VOR_RV code;
    const char* unsent;  // prefix of the commands that must not go out; "" for none at all
};

class RawEnumValue : public CoinFixture, public ::testing::WithParamInterface<RawEnumCase> {};

// The context's creation traffic is already forgotten. With unsent as "", the prefix compare
// matches every command, so sent("") counts everything sent since creation and must be 0.
TEST_P(RawEnumValue, ReadAsItsNumberAndRefused) {
    const VOR_UINT16 context = createBtc();
    EXPECT_EQ(GetParam().call(device, context), GetParam().code);
    EXPECT_EQ(sent(GetParam().unsent), 0u);
}

// Creates a context from params whose field is set by bytes; the handle must stay unwritten.
VOR_RV createWith(VOR_UINT16 device, void (*set)(CONTEXT_PARAMS_BTC&)) {
    // Only the field written by set differs from a valid record. id starts at 0 and must still be
    // 0 after the refusal.
    CONTEXT_PARAMS_BTC params{VOR_COINTYPE_BTC, "m/44'/0'/0'", VOR_BTC_TRANS_LEGACY};
    set(params);
    VOR_UINT16 id = 0;
    const VOR_RV rv = VOR_CreateContextBTC(params, device, &id);
    EXPECT_EQ(id, 0);
    return rv;
}

// Signs one output; the raw text is handed out exactly when signing succeeds.
VOR_RV signWithOutput(VOR_UINT16 context, const OUTPUT_BTC& output) {
    // A 64-character hex text in the form of a transaction hash: one input of 1000 on path change
    // false, index 0.
    const std::string prevTx(64, '1');
    const INPUT_BTC input{prevTx.c_str(), 0, 1000, BIP32_Path{VOR_BOOL_FALSE, 0}};
    char* raw = nullptr;
    const VOR_RV rv = VOR_SignTransactionBTC(context, &input, 1, &output, 1, 0, &raw);
    EXPECT_EQ(raw != nullptr, rv == VOR_RV_OK);
    if (raw != nullptr) VOR_FreeMemory(raw);
    return rv;
}

// The address is set, so only the raw type bits decide the outcome.
VOR_RV signWithOutputType(VOR_UINT16 context, uint32_t type) {
    OUTPUT_BTC output{};
    output.payment.address = "1BpEi6DfDAUFd7GtittLSdBeYJvcoaVggu";
    setBits(output.type, type);
    return signWithOutput(context, output);
}

// The length is set past VOR_BTC_NULL_DATA_MAX while the data bytes stay zeroed.
VOR_RV signWithNullData(VOR_UINT16 context, VOR_UINT16 length) {
    OUTPUT_BTC output{};
    output.type = VOR_BTC_OUTPUT_NULL_DATA;
    output.nullData.dataLength = length;
    return signWithOutput(context, output);
}

// Each case expects VOR_RV_ARGUMENT_BAD with nothing sent. The test name is taken from the case's
// name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawEnumValue,
    ::testing::Values(
        RawEnumCase{"CoinTypeTopBit",
                    [](VOR_UINT16 d, VOR_UINT16) {
                        return createWith(
                            d, [](CONTEXT_PARAMS_BTC& p) { setBits(p.coinType, 0x80000000); });
                    },
                    VOR_RV_ARGUMENT_BAD, ""},
        RawEnumCase{"CoinTypeBeyondTheAppletsByte",
                    [](VOR_UINT16 d, VOR_UINT16) {
                        // 0x100 is one more than the largest value a single byte holds.
                        return createWith(
                            d, [](CONTEXT_PARAMS_BTC& p) { setBits(p.coinType, 0x100); });
                    },
                    VOR_RV_ARGUMENT_BAD, ""},
        RawEnumCase{"TransTypeTopBit",
                    [](VOR_UINT16 d, VOR_UINT16) {
                        // All 32 bits set, which includes the top bit.
                        return createWith(
                            d, [](CONTEXT_PARAMS_BTC& p) { setBits(p.transType, 0xFFFFFFFF); });
                    },
                    VOR_RV_ARGUMENT_BAD, ""},
        RawEnumCase{"OutputTypeTopBit",
                    [](VOR_UINT16, VOR_UINT16 c) { return signWithOutputType(c, 0x80000000); },
                    VOR_RV_ARGUMENT_BAD, ""},
        RawEnumCase{"OutputTypeUnknown",
                    [](VOR_UINT16, VOR_UINT16 c) { return signWithOutputType(c, 2); },
                    VOR_RV_ARGUMENT_BAD, ""},
        RawEnumCase{
            "NullDataBeyondTheRecord",
            [](VOR_UINT16, VOR_UINT16 c) { return signWithNullData(c, VOR_BTC_NULL_DATA_MAX + 1); },
            VOR_RV_ARGUMENT_BAD, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The array is filled with 0xEE first, so any byte the call leaves alone can be seen afterwards.
TEST_F(ContextFunctions, UsdtOutputs) {
    const VOR_UINT16 a = createBtc(VOR_COINTYPE_USDT);
    const char* recipient = "1BpEi6DfDAUFd7GtittLSdBeYJvcoaVggu";
    const std::vector<std::pair<uint64_t, std::string>> cases = {
        {1, "0000000000000001"},
        {256, "0000000000000100"},
        {0x0102030405060708, "0102030405060708"}};
    // The data is 12 fixed bytes followed by the amount as 8 big-endian bytes. 256 becomes
    // 0000000000000100, and 0x0102030405060708 keeps its byte order.
    for (const auto& [amount, tail] : cases) {
        OUTPUT_BTC outputs[2];
        std::memset(outputs, 0xEE, sizeof outputs);
        ASSERT_EQ(VOR_BuildUSDTOutputs(a, recipient, amount, outputs), VOR_RV_OK);
        EXPECT_EQ(outputs[0].type, VOR_BTC_OUTPUT_NULL_DATA);
        EXPECT_EQ(outputs[0].nullData.amount, 0u);
        // An ASSERT, because the 20 bytes read next are only meaningful if the length is 20.
        ASSERT_EQ(outputs[0].nullData.dataLength, 20);
        const std::vector<unsigned char> data(outputs[0].nullData.data,
                                              outputs[0].nullData.data + 20);
        EXPECT_EQ(vorsim::toHex(data), "6f6d6e69000000000000001f" + tail);
        EXPECT_EQ(outputs[0].nullData.data[20], 0xEE);  // the rest untouched
        EXPECT_EQ(outputs[1].type, VOR_BTC_OUTPUT_PAYMENT);
        // Comparing char pointers checks that the output holds the caller's recipient pointer, not
        // a copy of the text.
        EXPECT_EQ(outputs[1].payment.address, recipient);  // the pointer itself
        // The paying output carries 546 and is no change output. Its path is left as it was, which
        // the 0xEE bytes show.
        EXPECT_EQ(outputs[1].payment.amount, 546u);
        EXPECT_EQ(outputs[1].payment.isChange, VOR_BOOL_FALSE);
        uint32_t change = 0;  // read as bytes: 0xEEEEEEEE is no value of the enumeration
        std::memcpy(&change, &outputs[1].payment.path.change, sizeof change);
        EXPECT_EQ(change, 0xEEEEEEEEu);
        EXPECT_EQ(outputs[1].payment.path.addressIndex, 0xEEEEEEEEEEEEEEEEu);
    }
}

// Change and address index are non-hardened levels: from 2^31 on they would reach the device as
// another number ("-1", "4294967296"), so every function of a key refuses them before anything
// is sent, not even the activation of its idle context.
struct KeyCall {
    const char* name;
    std::function<VOR_RV(VOR_UINT16 btc, VOR_UINT16 eth, BIP32_Path path)> call;
};

// change is held as raw 32 bits so that setBits can put values into the enumeration field that it
// has no name for.
struct LevelCase {
    const char* name;
    uint32_t change;
    VOR_UINT64 addressIndex;
};

// Every key call is run with every level case.
class KeyPathLevel : public CoinFixture,
                     public ::testing::WithParamInterface<std::tuple<KeyCall, LevelCase>> {};

// Both contexts are fresh, so any traffic at all, even an activation, would fail the empty check.
TEST_P(KeyPathLevel, BeyondANonHardenedIndexSendsNothing) {
    const VOR_UINT16 btc = createBtc();
    const VOR_UINT16 eth = createEth();
    BIP32_Path path{};
    setBits(path.change, std::get<1>(GetParam()).change);
    path.addressIndex = std::get<1>(GetParam()).addressIndex;
    EXPECT_EQ(std::get<0>(GetParam()).call(btc, eth, path), VOR_RV_ARGUMENT_BAD);
    EXPECT_TRUE(token->receivedHex().empty());
}

// One input and one change output, each with its own path. Passing kSound as the other path leaves
// the bad level in exactly one place.
VOR_RV signBtc(VOR_UINT16 btc, BIP32_Path inputPath, BIP32_Path changePath) {
    const std::string prevTx(64, '1');
    const INPUT_BTC input{prevTx.c_str(), 0, 1000, inputPath};
    OUTPUT_BTC change{};
    change.type = VOR_BTC_OUTPUT_PAYMENT;
    change.payment.address = "1BpEi6DfDAUFd7GtittLSdBeYJvcoaVggu";
    change.payment.amount = 500;
    change.payment.isChange = VOR_BOOL_TRUE;
    change.payment.path = changePath;
    return released(
        [&](char** raw) { return VOR_SignTransactionBTC(btc, &input, 1, &change, 1, 0, raw); });
}

// Change true and 0x7FFFFFFF (2^31 - 1), the largest non-hardened index, which the following test
// shows is accepted.
const BIP32_Path kSound{VOR_BOOL_TRUE, 0x7FFFFFFF};

// Each exported function that takes a key path, for either family. The ETH signing uses a fixed
// recipient, so only the path varies.
const std::vector<KeyCall> kKeyCalls = {
    {"GetHDNodeBTC",
     [](VOR_UINT16 b, VOR_UINT16, BIP32_Path p) {
         return released([&](char** t) { return VOR_GetHDNodeBTC(b, p, t); });
     }},
    {"GetAddressBTC",
     [](VOR_UINT16 b, VOR_UINT16, BIP32_Path p) {
         return released([&](char** t) { return VOR_GetAddressBTC(b, p, 0, t); });
     }},
    {"SetMyAddressBTC",
     [](VOR_UINT16 b, VOR_UINT16, BIP32_Path p) {
         return released([&](char** t) { return VOR_SetMyAddressBTC(b, p, t); });
     }},
    {"SignTransactionBTCInput",
     [](VOR_UINT16 b, VOR_UINT16, BIP32_Path p) { return signBtc(b, p, kSound); }},
    {"SignTransactionBTCChange",
     [](VOR_UINT16 b, VOR_UINT16, BIP32_Path p) { return signBtc(b, kSound, p); }},
    {"GetAddressETH",
     [](VOR_UINT16, VOR_UINT16 e, BIP32_Path p) {
         return released([&](char** t) { return VOR_GetAddressETH(e, p, 0, t); });
     }},
    {"SetMyAddressETH",
     [](VOR_UINT16, VOR_UINT16 e, BIP32_Path p) {
         return released([&](char** t) { return VOR_SetMyAddressETH(e, p, t); });
     }},
    {"GetHDNodeETH",
     [](VOR_UINT16, VOR_UINT16 e, BIP32_Path p) {
         return released([&](char** t) { return VOR_GetHDNodeETH(e, 0, p, t); });
     }},
    {"SignTransactionETH", [](VOR_UINT16, VOR_UINT16 e, BIP32_Path p) {
         return released([&](char** t) {
             return VOR_SignTransactionETH(e, p, 0, 21000, "1000",
                                           "3535353535353535353535353535353535353535", "", "", t);
         });
     }}};

// 9 calls times 4 levels gives 36 cases, each named by joining the call name and the level name.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyPathLevel,
    ::testing::Combine(::testing::ValuesIn(kKeyCalls),
                       ::testing::Values(LevelCase{"IndexOfTheHardenedRange", 0, 0x80000000u},
                                         LevelCase{"IndexBeyond32Bits", 0, 0x100000000u},
                                         LevelCase{"ChangeAllBits", 0xFFFFFFFFu, 0},
                                         LevelCase{"ChangeOfTheHardenedRange", 0x80000000u, 0})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// The largest non-hardened levels are keys like any other. (The token refuses the signing
// whose change output pays another key's address, after it has the paths.)
TEST_F(ContextFunctions, LargestNonHardenedLevelsReachTheDevice) {
    const VOR_UINT16 btc = createBtc();
    const VOR_UINT16 eth = createEth();
    // Both levels are 2^31 - 1. The change is cast straight into the enumeration, which is allowed
    // because the value fits in an int.
    const BIP32_Path largest{static_cast<VOR_ENUM_BOOL>(0x7FFFFFFF), 0x7FFFFFFF};
    for (const KeyCall& c : kKeyCalls) {
        // Only the argument refusal is ruled out; the token itself may still refuse the call, as
        // with the signing noted above.
        EXPECT_NE(c.call(btc, eth, largest), VOR_RV_ARGUMENT_BAD) << c.name;
    }
    // The path tail as it appears in the hex command text. Each call must send at least one
    // command carrying it; GE allows a call to send it more than once.
    const std::string suffix = apitest::hexText("/2147483647/2147483647");
    size_t withSuffix = 0;
    for (const std::string& command : token->receivedHex()) {
        if (command.find(suffix) != std::string::npos) ++withSuffix;
    }
    EXPECT_GE(withSuffix, kKeyCalls.size());
}

}  // namespace
}  // namespace cointest
