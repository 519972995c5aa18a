// The Ethereum functions on the wire: the exact commands each one sends, what it hands back,
// and the arguments it refuses before the device signs anything.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "ethfixture.h"

using namespace apitest;

namespace {

using namespace ethtest;

// Creating a context sends the applet selection and then the timeout command, and nothing else,
// for which two answers are queued.
TEST_F(EthFunctions, CreationActivatesAndReportsTheActivation) {
    VOR_UINT16 id = 0;
    answer({"9000", "9000"});
    ASSERT_EQ(VOR_CreateContextETH({kMainPath, 1}, deviceID, &id), VOR_RV_OK);
    contexts.push_back(id);
    EXPECT_EQ(sent(), (std::vector<std::string>{kSelectEth, kTimeout240}));

    // A device without the ETH applet: the selection's code, and no context is kept.
    forget();
    // Set beforehand to 0xEEEE, so the check below shows that a failed creation leaves the output
    // untouched.
    VOR_UINT16 missing = 0xEEEE;
    // Only the selection is answered; its refusal ends creation before the timeout command is
    // sent.
    answer({"6a82"});
    EXPECT_EQ(VOR_CreateContextETH({kMainPath, 1}, deviceID, &missing), VOR_RV_TRANSMIT_ERROR);
    EXPECT_EQ(missing, 0xEEEE);
    EXPECT_EQ(sent(), std::vector<std::string>{kSelectEth});
    forget();
    char* address = nullptr;
    // The failed creation handed out no new handle, so id + 1 is unknown and is refused before any
    // command.
    EXPECT_EQ(VOR_GetAddressETH(static_cast<VOR_UINT16>(id + 1), kFirst, 0, &address),
              VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(address, nullptr);
    EXPECT_TRUE(sent().empty());
}

// Chain IDs outside 0 to 255 are refused before any command: 256 and 257 just past a byte, -1
// below zero, and 0x10001, whose low bytes alone would read as 1, so the whole value is checked.
TEST_F(EthFunctions, ChainIdsTheDeviceCannotSignAreRefused) {
    for (int32_t chainId : {256, 257, -1, 0x10001}) {
        VOR_UINT16 id = 0xEEEE;
        EXPECT_EQ(VOR_CreateContextETH({kMainPath, chainId}, deviceID, &id), VOR_RV_ARGUMENT_BAD)
            << chainId;
        EXPECT_EQ(id, 0xEEEE);
    }
    EXPECT_TRUE(sent().empty());

    // 255, the largest accepted, reaches the device as the chain byte ff in the last TLV.
    const VOR_UINT16 id = activeContext(255);
    answer({"c0019000"});
    char* raw = nullptr;
    // Empty value and data give the empty TLVs 4500 and 4600, and a recipient without 0x is
    // accepted.
    ASSERT_EQ(
        VOR_SignTransactionETH(id, kFirst, 0, 21000, "1000", kRecipient.c_str(), "", "", &raw),
        VOR_RV_OK);
    // The result is the answer without its last two bytes, as 0x-prefixed hex.
    EXPECT_EQ(take(raw), "0xc001");
    const std::string tlvs = signingTlvs("4500", "4600", "ff");
    // A single command, 00 2a 01 00, followed by Lc and the TLVs.
    EXPECT_EQ(sent(), std::vector<std::string>{"002a0100" + lc(tlvs)});
}

// value and data are the texts handed to the library, and command is the exact hex the device must
// receive.
struct SignCase {
    const char* name;
    const char* value;
    const char* data;
    std::string command;
};

class EthSigning : public EthFunctions, public testing::WithParamInterface<SignCase> {};

// Here the recipient carries 0x, and the case's value and data decide the TLVs and the instruction
// byte.
TEST_P(EthSigning, SendsTheCallersElements) {
    const VOR_UINT16 id = activeContext();
    answer({"f8019000"});
    char* raw = nullptr;
    ASSERT_EQ(VOR_SignTransactionETH(id, kFirst, 0, 21000, "1000", ("0x" + kRecipient).c_str(),
                                     GetParam().value, GetParam().data, &raw),
              VOR_RV_OK);
    EXPECT_EQ(take(raw), "0xf801");
    EXPECT_EQ(sent(), std::vector<std::string>{GetParam().command});
}

// The recipient padded with 24 hex zeros to 32 bytes, then the amount 5 padded to 32 bytes: 68
// bytes in all, 0x44, behind the selector.
const std::string kTransferCall =
    "a9059cbb" + std::string(24, '0') + kRecipient + std::string(62, '0') + "05";

// The command is 00, the instruction, 01 00, then Lc and the TLVs built from the given value and
// data TLVs.
SignCase signCase(const char* name, const char* value, const std::string& data, const char* ins,
                  const std::string& valueTlv, const std::string& dataTlv) {
    static std::deque<std::string> keep;  // the texts outlive the test parameters
    // push_back on a deque never moves the strings already in it, so the c_str pointers of earlier
    // cases stay valid.
    keep.push_back(data);
    const std::string tlvs = signingTlvs(valueTlv, dataTlv);
    return {name, value, keep.back().c_str(), std::string("00") + ins + "0100" + lc(tlvs)};
}

// One ether is 10^18 = 0x0DE0B6B3A7640000, eight bytes behind 4508; a value of "0" encodes like an
// empty one, and data "0x" like empty data. Only data starting with lower-case 0xa9059cbb turns
// the instruction into c8; an upper-case selector, or the call without 0x, is still sent with 2a.
// 600 hex digits are 300 bytes (0x012C), so the data TLV's length becomes 82 01 2C and the TLVs,
// being over 255 bytes, take the three-byte Lc.
INSTANTIATE_TEST_SUITE_P(
    Cases, EthSigning,
    testing::Values(
        signCase("workedData", "", "", "2a", "4500", "4600"),
        signCase("oneEther", "1000000000000000000", "", "2a", "45080de0b6b3a7640000", "4600"),
        signCase("zeroValue", "0", "0x", "2a", "4500", "4600"),
        signCase("erc20Transfer", "", "0x" + kTransferCall, "c8", "4500", "4644" + kTransferCall),
        signCase("upperCaseSelectorIsNotAToken", "", "0xA9059CBB", "2a", "4500", "4604a9059cbb"),
        signCase("selectorWithout0xIsNotAToken", "", kTransferCall, "2a", "4500",
                 "4644" + kTransferCall),
        signCase("longDataThreeByteLc", "", "0x" + std::string(600, '7'), "2a", "4500",
                 "4682012c" + std::string(600, '7'))),
    [](const auto& info) { return info.param.name; });

// Each bad text gets VOR_RV_ARGUMENT_BAD, no result and no command: an empty, exponent, negative
// or 2^256 gas price; a recipient with non-hex or an extra character; a fractional value or one
// with a leading space; data with non-hex; and a null for any of the three texts.
TEST_F(EthFunctions, TextsThatAreNotNumbersOrHexSignNothing) {
    const VOR_UINT16 id = activeContext();
    const std::string r = kRecipient;
    struct Bad {
        const char* gasPrice;
        std::string to;
        const char* value;
        const char* data;
    };
    const std::string tooBig =
        "115792089237316195423570985008687907853269984665640564039457584007913129639936";
    for (const Bad& b : std::vector<Bad>{{"", r, "", ""},
                                         {"1e3", r, "", ""},
                                         {"-5", r, "", ""},
                                         {tooBig.c_str(), r, "", ""},
                                         {"1000", "0x35zz", "", ""},
                                         {"1000", r + "!", "", ""},
                                         {"1000", r, "1.5", ""},
                                         {"1000", r, " 1", ""},
                                         {"1000", r, "", "0x12g4"},
                                         {"1000", r, "", "0xa9059cbbXX"},
                                         {nullptr, r, "", ""},
                                         {"1000", r, nullptr, ""},
                                         {"1000", r, "", nullptr}}) {
        char* raw = nullptr;
        EXPECT_EQ(VOR_SignTransactionETH(id, kFirst, 0, 21000, b.gasPrice, b.to.c_str(), b.value,
                                         b.data, &raw),
                  VOR_RV_ARGUMENT_BAD)
            << (b.gasPrice ? b.gasPrice : "null") << " " << b.to;
        EXPECT_EQ(raw, nullptr);
    }
    // A null recipient is tried apart from the list, since Bad keeps the recipient as a
    // std::string.
    char* raw = nullptr;
    EXPECT_EQ(VOR_SignTransactionETH(id, kFirst, 0, 21000, "1", nullptr, "", "", &raw),
              VOR_RV_ARGUMENT_BAD);
    // Data that no single command can carry.
    const std::string huge = "0x" + std::string(2 * 0xFFF0, 'a');
    // 2 * 0xFFF0 hex digits are 0xFFF0 = 65520 bytes of data, before the other TLVs are even
    // added.
    EXPECT_EQ(VOR_SignTransactionETH(id, kFirst, 0, 21000, "1", r.c_str(), "", huge.c_str(), &raw),
              VOR_RV_ARGUMENT_BAD);
    EXPECT_TRUE(sent().empty());
}

// Transfer data is built in the library, so nothing is sent. The amount is decimal up to 2^256 - 1
// (64 f's), zero gives 64 zeros, and a mixed-case recipient is accepted and written in lower case.
TEST_F(EthFunctions, TransferCallData) {
    const VOR_UINT16 id = activeContext();
    char* abi = nullptr;
    ASSERT_EQ(VOR_BuildERC20AbiETH(id, ("0x" + kRecipient).c_str(), "5", &abi), VOR_RV_OK);
    EXPECT_EQ(take(abi), "0x" + kTransferCall);
    const std::string max =
        "115792089237316195423570985008687907853269984665640564039457584007913129639935";
    ASSERT_EQ(VOR_BuildERC20AbiETH(id, kRecipient.c_str(), max.c_str(), &abi), VOR_RV_OK);
    EXPECT_EQ(take(abi), "0xa9059cbb" + std::string(24, '0') + kRecipient + std::string(64, 'f'));
    ASSERT_EQ(VOR_BuildERC20AbiETH(id, kRecipient.c_str(), "0", &abi), VOR_RV_OK);
    EXPECT_EQ(take(abi), "0xa9059cbb" + std::string(24, '0') + kRecipient + std::string(64, '0'));
    ASSERT_EQ(VOR_BuildERC20AbiETH(id, "0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359", "0", &abi),
              VOR_RV_OK);  // with its EIP-55 checksum
    EXPECT_EQ(take(abi), "0xa9059cbb" + std::string(24, '0') +
                             "fb6916095ca1df60bb79ce92ce3ea74c37c5d359" + std::string(64, '0'));
    EXPECT_TRUE(sent().empty());
}

// Refused: a recipient of 39, 42 or 38 digits, an empty one, bare 0x, one with non-hex, and a
// mixed-case one with a digit or a letter's case changed; and an amount that is empty, negative,
// hex or 2^256.
TEST_F(EthFunctions, TransferCallDataRefusesWhatWouldPaySomeoneElse) {
    const VOR_UINT16 id = activeContext();
    const std::string tooBig =
        "115792089237316195423570985008687907853269984665640564039457584007913129639936";
    struct Bad {
        std::string to;
        std::string amount;
    };
    for (const Bad& b : std::vector<Bad>{{"0x" + kRecipient.substr(1), "5"},
                                         {kRecipient + "35", "5"},
                                         {kRecipient.substr(2), "5"},
                                         {"", "5"},
                                         {"0x", "5"},
                                         {"0x" + kRecipient.substr(2) + "zz", "5"},
                                         {"0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d358", "5"},
                                         {"0xfb6916095ca1df60bB79Ce92cE3Ea74c37c5d359", "5"},
                                         {kRecipient, ""},
                                         {kRecipient, "-1"},
                                         {kRecipient, "0x05"},
                                         {kRecipient, tooBig}}) {
        char* abi = nullptr;
        EXPECT_EQ(VOR_BuildERC20AbiETH(id, b.to.c_str(), b.amount.c_str(), &abi),
                  VOR_RV_ARGUMENT_BAD)
            << b.to << " " << b.amount;
        EXPECT_EQ(abi, nullptr);
    }
    char* abi = nullptr;
    EXPECT_EQ(VOR_BuildERC20AbiETH(id, nullptr, "5", &abi), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_BuildERC20AbiETH(id, kRecipient.c_str(), nullptr, &abi), VOR_RV_ARGUMENT_BAD);
}

// format picks the key's form, answer is the device's reply, or null where no command may be sent,
// and sent and key are the expected commands and result.
struct KeyCase {
    const char* name;
    VOR_UINT32 format;
    const char* answer;
    VOR_RV code;
    std::vector<std::string> sent;
    std::string key;
};

class EthKeys : public EthFunctions, public testing::WithParamInterface<KeyCase> {};

TEST_P(EthKeys, FormatsOfTheKey) {
    const VOR_UINT16 id = activeContext();
    if (GetParam().answer) answer({GetParam().answer});
    char* key = nullptr;
    EXPECT_EQ(VOR_GetHDNodeETH(id, GetParam().format, {VOR_BOOL_TRUE, 7}, &key), GetParam().code);
    EXPECT_EQ(sent(), GetParam().sent);
    if (GetParam().code == VOR_RV_OK) {
        EXPECT_EQ(take(key), GetParam().key);
    } else {
        EXPECT_EQ(key, nullptr);
    }
}

// The path TLV is 08, the length 0x10 = 16, then the 16 characters of m/44'/60'/0'/1/7; with those
// two leading bytes, Lc is 0x12 = 18.
const std::string kKeyPathTlv = "0810" + hexText("m/44'/60'/0'/1/7");

// Format 0 sends P2 00 and returns the answer's bytes as 0x hex, and format 1 sends P2 01 and
// returns them as text. Format 2 is refused unsent, while 256 acts like 0, so only its low byte
// counts. A refusal from the device gives VOR_RV_TRANSMIT_ERROR and no key.
INSTANTIATE_TEST_SUITE_P(
    Cases, EthKeys,
    testing::Values(
        KeyCase{"publicKey", 0, "04ab009000", VOR_RV_OK, {"00e6000012" + kKeyPathTlv}, "0x04ab00"},
        KeyCase{
            "extendedKey", 1, "7870756200009000", VOR_RV_OK, {"00e6000112" + kKeyPathTlv}, "xpub"},
        KeyCase{"unknownFormat", 2, nullptr, VOR_RV_ARGUMENT_BAD, {}, ""},
        KeyCase{
            "lowByteOf256", 256, "04ab009000", VOR_RV_OK, {"00e6000012" + kKeyPathTlv}, "0x04ab00"},
        KeyCase{"refused", 1, "6982", VOR_RV_TRANSMIT_ERROR, {"00e6000112" + kKeyPathTlv}, ""}),
    [](const auto& info) { return info.param.name; });

// The main key's path is the context's own m/44'/60'/0', 12 characters (0x0c) in a TLV of 14
// (0x0e), with no child indexes after it.
TEST_F(EthFunctions, MainKeySendsThePrefixAlone) {
    const VOR_UINT16 id = activeContext();
    answer({"78707562009000"});
    char* key = nullptr;
    ASSERT_EQ(VOR_GetMainHDNodeETH(id, 1, &key), VOR_RV_OK);
    EXPECT_EQ(take(key), "xpub");
    EXPECT_EQ(sent(), std::vector<std::string>{"00e600010e080c" + hexText(kMainPath)});
}

// The 0x0102 given to VOR_GetAddressETH does not show up on the wire: both calls send the same
// bytes, and each returns the 40 answered digits with 0x in front.
TEST_F(EthFunctions, AddressTags) {
    const VOR_UINT16 id = activeContext();
    const std::string address(40, 'a');
    answer({"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa9000",
            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa9000"});
    char* text = nullptr;
    ASSERT_EQ(VOR_GetAddressETH(id, {VOR_BOOL_FALSE, 3}, 0x0102, &text), VOR_RV_OK);
    EXPECT_EQ(take(text), "0x" + address);
    ASSERT_EQ(VOR_SetMyAddressETH(id, {VOR_BOOL_FALSE, 3}, &text), VOR_RV_OK);
    EXPECT_EQ(take(text), "0x" + address);
    const std::string path = lc(hexText("m/44'/60'/0'/0/3"));
    EXPECT_EQ(sent(),
              (std::vector<std::string>{"00f60002" + path + "14", "00f60002" + path + "14"}));
}

// After the disconnect, every call on the context is refused before any command is sent, and no
// result is returned.
TEST_F(EthFunctions, ContextOfADisconnectedDeviceSendsNothing) {
    const VOR_UINT16 id = activeContext();
    ASSERT_EQ(VOR_DisconnetDeviceHid(deviceID), VOR_RV_OK);
    forget();
    char* text = nullptr;
    EXPECT_EQ(VOR_SignTransactionETH(id, kFirst, 0, 21000, "1", kRecipient.c_str(), "", "", &text),
              VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_GetAddressETH(id, kFirst, 0, &text), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_GetMainHDNodeETH(id, 0, &text), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(text, nullptr);
    EXPECT_TRUE(sent().empty());
}

// The Bitcoin context's creation is answered and then forgotten, so that sent() below shows only
// what the Ethereum calls sent; its handle is refused by all three Ethereum functions, and so is
// 0xFFFF.
TEST_F(EthFunctions, BitcoinContextsAreNotEthereumContexts) {
    VOR_UINT16 btc = 0;
    answer({"9000", "9000", "9000", "9000"});
    ASSERT_EQ(VOR_CreateContextBTC({VOR_COINTYPE_BTC, "m/44'/0'/0'", VOR_BTC_TRANS_LEGACY},
                                   deviceID, &btc),
              VOR_RV_OK);
    contexts.push_back(btc);
    forget();
    char* text = nullptr;
    EXPECT_EQ(VOR_GetAddressETH(btc, kFirst, 0, &text), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_SignTransactionETH(btc, kFirst, 0, 21000, "1", kRecipient.c_str(), "", "", &text),
              VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_BuildERC20AbiETH(btc, kRecipient.c_str(), "5", &text), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(VOR_GetAddressETH(0xFFFF, kFirst, 0, &text), VOR_RV_ARGUMENT_BAD);
    EXPECT_TRUE(sent().empty());  // not even the Bitcoin context's activation
}

}  // namespace
