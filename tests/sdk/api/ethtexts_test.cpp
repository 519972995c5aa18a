// The texts of the Ethereum functions: each one that denotes exactly one value goes out as that
// value's bytes; any other is refused before anything reaches the device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ethfixture.h"

namespace {

using namespace ethtest;

// One signing of "1000" wei gas price with the given recipient, value and data; `tlvs` are the
// elements sent when the code is VOR_RV_OK.
struct TextCase {
    const char* name;
    std::string to;
    std::string value;
    std::string data;
    // Expected return of the signing call: VOR_RV_OK for cases built by sound and
    // VOR_RV_ARGUMENT_BAD for cases built by refused.
    VOR_RV code;
    // Built by signingTlvsTo from the recipient, value and data elements. It is empty for refused
    // cases, which never read it because sent() is compared only on VOR_RV_OK.
    std::string tlvs;
};

// Every instantiation below runs this one test once per case and names it by the case's `name`.
class EthTexts : public EthFunctions, public testing::WithParamInterface<TextCase> {};

TEST_P(EthTexts, SignsTheValueOrSendsNothing) {
    const TextCase& c = GetParam();
    // Only one command is expected on success, with no activation traffic before the signing
    // command. So the context is activated here, ahead of the call.
    const VOR_UINT16 id = activeContext();
    // This single reply is all the device says. On success the test expects the reply's bytes
    // before the trailing "9000" to come back as "0x"-prefixed text: "f8019000" gives "0xf801".
    answer({"f8019000"});
    char* raw = nullptr;
    // Only recipient, value and data vary between cases. The other arguments, including the "1000"
    // gas price, are fixed, so any refusal comes from the three varied texts.
    EXPECT_EQ(VOR_SignTransactionETH(id, kFirst, 0, 21000, "1000", c.to.c_str(), c.value.c_str(),
                                     c.data.c_str(), &raw),
              c.code);
    if (c.code == VOR_RV_OK) {
        EXPECT_EQ(take(raw), "0xf801");
        // Exactly one command goes out: the fixed "002a0100" header followed by the elements
        // wrapped by lc. A failure here shows either extra traffic or a wrong encoding of one of
        // the three texts.
        EXPECT_EQ(sent(), std::vector<std::string>{"002a0100" + lc(c.tlvs)});
    } else {
        // A refused call leaves the out-pointer null and writes nothing to the device. Validation
        // therefore completes before any exchange starts.
        EXPECT_EQ(raw, nullptr);
        EXPECT_TRUE(sent().empty());
    }
}

// Forty hex digits whose letters are all upper case. The "upperCaseDigits" case expects it
// accepted and sent in lower case.
const std::string kUpper = "ABCDEF0123456789ABCDEF0123456789ABCDEF01";
// A 78-digit decimal that the "largest" case expects encoded as 32 bytes of 0xff, i.e. the largest
// 256-bit value; one more digit ("beyond256Bits") is refused.
const std::string kMax =
    "115792089237316195423570985008687907853269984665640564039457584007913129639935";

TextCase sound(const char* name, const std::string& to, const std::string& value,
               const std::string& data, const std::string& recipientTlv,
               const std::string& valueTlv, const std::string& dataTlv) {
    // The element encodings show a two-digit length after each tag: "4414" carries 20 address
    // bytes, "45010a" carries the one byte 0x0a for value "00010", and "4500"/"4600" are empty
    // value and data.
    return {name, to, value, data, VOR_RV_OK, signingTlvsTo(recipientTlv, valueTlv, dataTlv)};
}
// Value and data default to empty, which the "plain" case shows is accepted. The only bad text in
// a refused case is therefore the one the case names.
TextCase refused(const char* name, const std::string& to, const std::string& value = "",
                 const std::string& data = "") {
    return {name, to, value, data, VOR_RV_ARGUMENT_BAD, ""};
}

// Recipient element for kRecipient: tag and length "4414", then its 40 digits.
const std::string kTo = "4414" + kRecipient;

// Recipients are 40 hex digits with an optional lower-case "0x". An empty text or a bare "0x"
// means contract creation, sent as the empty element "4400". Lengths 3, 39, 41 and 42, an "0X"
// prefix, a doubled prefix, blanks and non-hex digits are refused. Mixed case must match its
// checksum.
INSTANTIATE_TEST_SUITE_P(
    Recipients, EthTexts,
    testing::Values(
        sound("plain", kRecipient, "", "", kTo, "4500", "4600"),
        sound("prefixed", "0x" + kRecipient, "", "", kTo, "4500", "4600"),
        sound("upperCaseDigits", "0x" + kUpper, "", "",
              "4414abcdef0123456789abcdef0123456789abcdef01", "4500", "4600"),
        sound("contractCreation", "", "", "0x6001", "4400", "4500", "46026001"),
        sound("contractCreationPrefixOnly", "0x", "", "0x6001", "4400", "4500", "46026001"),
        refused("thirtyNineDigits", "0x" + kRecipient.substr(1)),
        refused("thirtyNineDigitsUnprefixed", kRecipient.substr(1)),
        refused("threeDigits", "0x123"), refused("fortyOneDigits", kRecipient + "5"),
        refused("fortyTwoDigits", "0x" + kRecipient + "35"),
        refused("upperCasePrefix", "0X" + kRecipient),
        refused("twoPrefixes", "0x0x" + kRecipient.substr(2)),
        refused("leadingBlank", " " + kRecipient), refused("trailingBlank", kRecipient + " "),
        refused("notHex", "0x" + kRecipient.substr(2) + "zz"),
        // EIP-55's own examples, and one of them with a letter's case turned.
        sound("checksummed", "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed", "", "",
              "44145aaeb6053f3e94c9b9a09f33669435e7ef1beaed", "4500", "4600"),
        sound("checksummedUnprefixed", "D1220A0cf47c7B9Be7A2E6BA89F429762e7b9aDb", "", "",
              "4414d1220a0cf47c7b9be7a2e6ba89f429762e7b9adb", "4500", "4600"),
        refused("checksumBroken", "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAeD"),
        refused("checksumBrokenUnprefixed", "d1220A0cf47c7B9Be7A2E6BA89F429762e7b9aDb")),
    [](const auto& info) { return info.param.name; });

// Data is hex with an even digit count, with or without "0x", and a bare "0x" is empty. Because
// 2000 bytes ("twoThousandBytes") is refused, VOR_ETH_DATA_MAX is below 2000; "beyondTheLimit" is
// exactly one byte over it, unprefixed.
INSTANTIATE_TEST_SUITE_P(
    Data, EthTexts,
    testing::Values(
        sound("evenDigits", kRecipient, "", "0x0102", kTo, "4500", "46020102"),
        sound("evenDigitsUnprefixed", kRecipient, "", "0102", kTo, "4500", "46020102"),
        sound("prefixOnly", kRecipient, "", "0x", kTo, "4500", "4600"),
        refused("oddDigits", kRecipient, "", "0x123"),
        refused("oddDigitsUnprefixed", kRecipient, "", "123"),
        refused("oneDigit", kRecipient, "", "0x1"),
        refused("transferSelectorAndAHalfByte", kRecipient, "", "0xa9059cbb1"),
        refused("blankInside", kRecipient, "", "0x01 02"),
        refused("beyondTheLimit", kRecipient, "", std::string(2 * (VOR_ETH_DATA_MAX + 1), 'a')),
        refused("twoThousandBytes", kRecipient, "", "0x" + std::string(4000, '6')),
        refused("largeCreation", "", "", "0x" + std::string(6000, '6')),
        refused("nearlyFourThousandBytes", kRecipient, "", "0x" + std::string(7980, '6'))),
    [](const auto& info) { return info.param.name; });

// Values are decimal only, and leading zeros are dropped before encoding. "000" gives the empty
// "4500", and 79 zeros then "5" gives "450105", so the 256-bit bound applies to the number, not to
// the text length.
INSTANTIATE_TEST_SUITE_P(
    Values, EthTexts,
    testing::Values(
        sound("leadingZeros", kRecipient, "00010", "", kTo, "45010a", "4600"),
        sound("zeros", kRecipient, "000", "", kTo, "4500", "4600"),
        sound("largest", kRecipient, kMax, "", kTo, "4520" + std::string(64, 'f'), "4600"),
        sound("leadingZerosBeyond78Digits", kRecipient, std::string(79, '0') + "5", "", kTo,
              "450105", "4600"),
        refused("hexWhereDecimal", kRecipient, "0x10"), refused("hexPrefixOnly", kRecipient, "0x"),
        refused("beyond256Bits", kRecipient, kMax + "0"), refused("plusSign", kRecipient, "+5"),
        refused("trailingBlank", kRecipient, "5 "), refused("exponent", kRecipient, "1e18")),
    [](const auto& info) { return info.param.name; });

// The refusal comes before the context's activation: a context that was not used last gets no
// SELECT for a call that cannot go out.
struct EarlyCase {
    const char* name;
    // Makes one call that must be refused, on the given context, with the given out-pointer.
    VOR_RV (*call)(VOR_UINT16 context, char** out);
};

// Each case holds a single bad argument, and the test checks that no SELECT or other command is
// written for it.
class RefusedBeforeActivation : public EthFunctions,
                                public testing::WithParamInterface<EarlyCase> {};

TEST_P(RefusedBeforeActivation, SendsNothing) {
    // `idle` is created first, and then a second context is activated, so `idle` is not the one
    // used last. Any valid call on it would have to select it first, so the empty sent() below
    // proves refusal comes before activation.
    const VOR_UINT16 idle = activeContext();
    activeContext();  // used last
    char* out = nullptr;
    EXPECT_EQ(GetParam().call(idle, &out), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(sent().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedBeforeActivation,
    testing::Values(EarlyCase{"badRecipient",
                              [](VOR_UINT16 c, char** out) {
                                  // Recipient of only three digits.
                                  return VOR_SignTransactionETH(c, kFirst, 0, 21000, "1000",
                                                                "0x123", "", "", out);
                              }},
                    EarlyCase{"badGasPrice",
                              [](VOR_UINT16 c, char** out) {
                                  // Gas price with an exponent, refused just as the "exponent"
                                  // value case is.
                                  return VOR_SignTransactionETH(c, kFirst, 0, 21000, "1e3",
                                                                kRecipient.c_str(), "", "", out);
                              }},
                    EarlyCase{"oddData",
                              [](VOR_UINT16 c, char** out) {
                                  // One hex digit of data, an odd count.
                                  return VOR_SignTransactionETH(c, kFirst, 0, 21000, "1000",
                                                                kRecipient.c_str(), "", "0x1", out);
                              }},
                    EarlyCase{"badTransferRecipient",
                              [](VOR_UINT16 c, char** out) {
                                  // The ERC-20 builder checks its recipient by the same 40-digit
                                  // rule, before activating the context.
                                  return VOR_BuildERC20AbiETH(c, "0x123", "5", out);
                              }},
                    EarlyCase{"dataBeyondTheLimit",
                              [](VOR_UINT16 c, char** out) {
                                  // One byte past VOR_ETH_DATA_MAX, written as unprefixed digits.
                                  const std::string data(2 * (VOR_ETH_DATA_MAX + 1), '6');
                                  return VOR_SignTransactionETH(c, kFirst, 0, 21000, "1000",
                                                                kRecipient.c_str(), "",
                                                                data.c_str(), out);
                              }},
                    EarlyCase{"checksumBrokenTransferRecipient",
                              [](VOR_UINT16 c, char** out) {
                                  // The last letter's case is turned from the accepted
                                  // "checksummed" example, so the checksum fails.
                                  return VOR_BuildERC20AbiETH(
                                      c, "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAeD", "5", out);
                              }},
                    EarlyCase{"badTransferAmount",
                              [](VOR_UINT16 c, char** out) {
                                  // Amounts are whole decimal numbers, so a decimal point is
                                  // refused.
                                  return VOR_BuildERC20AbiETH(c, kRecipient.c_str(), "5.0", out);
                              }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
