// A context used before another context's activation selected another applet answers with its
// own coin and path: addresses and signatures checked against the token's seed as a node would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addresstext.h"
#include "btcnode.h"
#include "coinfixture.h"
#include "ethnode.h"
#include "hdkeys.h"
#include "keccak256.h"

namespace {

using vorsim::Bytes;

// Bitcoin account path; the Bitcoin addresses below are checked against key hashes of paths
// beneath it.
const char* const kBtcPath = "m/44'/0'/0'";
// Recipient of the ether transfer, twenty bytes of 0x35.
const std::string kEthRecipient = "0x3535353535353535353535353535353535353535";

class MarkEndToEnd : public cointest::CoinFixture {
protected:
    // Returns the address text of a path in a Bitcoin context, for comparing with a Base58Check
    // address built from the expected key hash.
    std::string btcAddress(VOR_UINT16 context, BIP32_Path path) {
        char* text = nullptr;
        EXPECT_EQ(VOR_GetAddressBTC(context, path, 0, &text), VOR_RV_OK);
        return take(text);
    }
    Bytes ethAddress(VOR_UINT16 context, BIP32_Path path) {
        char* text = nullptr;
        EXPECT_EQ(VOR_GetAddressETH(context, path, 0, &text), VOR_RV_OK);
        return bytesOf(take(text));
    }
    // The address of a path under the token's seed, as the chain derives it.
    Bytes seedEthAddress(const std::string& path) const {
        const auto node = vorsim::HdKeys(token->state().coinSeed).derive(path);
        EXPECT_TRUE(node) << path;
        if (!node) return {};
        const Bytes hash = vorsim::keccak256(node->publicKeyUncompressed());
        return Bytes(hash.begin() + 12, hash.end());
    }
    // Always drops the first two characters, so it expects "0x"-prefixed text. Text that is not
    // hex gives empty bytes without recording a failure of its own.
    static Bytes bytesOf(const std::string& hex0x) {
        return vorsim::fromHex(hex0x.substr(2)).value_or(Bytes{});
    }
};

// The other context is created on the same device after the Bitcoin context was used.
struct Intruder {
    const char* name;
    VOR_ENUM_COINTYPE_BTC coinType;
    const char* mainPath;
};

class BitcoinAfterAnotherCoin : public MarkEndToEnd,
                                public ::testing::WithParamInterface<Intruder> {};

// Uses the Bitcoin context, then creates a context of another coin on the same device, twice.
// After each creation the Bitcoin context must still give version-0x00 Bitcoin addresses and sign
// a spend that a legacy-rules check accepts.
TEST_P(BitcoinAfterAnotherCoin, AddressAndSignatureStayBitcoin) {
    const VOR_UINT16 bitcoin = createBtc(VOR_COINTYPE_BTC, VOR_BTC_TRANS_LEGACY, kBtcPath);
    ASSERT_EQ(btcAddress(bitcoin, {VOR_BOOL_FALSE, 0}),
              vorsim::base58CheckAddress(0x00, btcnode::keyHash("m/44'/0'/0'/0/0")));
    // The id of the other context is not kept; only its creation on the device matters here.
    createBtc(GetParam().coinType, VOR_BTC_TRANS_LEGACY, GetParam().mainPath);

    EXPECT_EQ(btcAddress(bitcoin, {VOR_BOOL_FALSE, 1}),
              vorsim::base58CheckAddress(0x00, btcnode::keyHash("m/44'/0'/0'/0/1")));

    createBtc(GetParam().coinType, VOR_BTC_TRANS_LEGACY, GetParam().mainPath);
    // One 50000 input at path index 2, paid out as 40000 to the address of m/0, which leaves 10000
    // as the fee.
    const INPUT_BTC input{"1111111111111111111111111111111111111111111111111111111111111101", 0,
                          50000, BIP32_Path{VOR_BOOL_FALSE, 2}};
    const std::string to = vorsim::base58CheckAddress(0x00, btcnode::keyHash("m/0"));
    OUTPUT_BTC output{};
    output.type = VOR_BTC_OUTPUT_PAYMENT;
    output.payment.address = to.c_str();
    output.payment.amount = 40000;
    char* raw = nullptr;
    ASSERT_EQ(VOR_SignTransactionBTC(bitcoin, &input, 1, &output, 1, 0, &raw), VOR_RV_OK);
    const btcnode::Verdict verdict =
        btcnode::verify(take(raw), btcnode::Rules::Legacy, {{"m/44'/0'/0'/0/2", 50000}});
    ASSERT_TRUE(verdict.tx);
    EXPECT_TRUE(verdict.faults.empty()) << ::testing::PrintToString(verdict.faults);
}

INSTANTIATE_TEST_SUITE_P(Coins, BitcoinAfterAnotherCoin,
                         ::testing::Values(Intruder{"Litecoin", VOR_COINTYPE_LTC, "m/44'/2'/0'"},
                                           Intruder{"BitcoinCash", VOR_COINTYPE_BCH,
                                                    "m/44'/145'/0'"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses an ETH context, then makes a Bitcoin context creation fail through a status the token is
// forced to return. The ETH context must still answer for its own path, both for an address and
// for a signed chain-1 transfer.
TEST_F(MarkEndToEnd, EtherAfterABitcoinActivationBrokenOffAtItsTimeOut) {
    const VOR_UINT16 ether = createEth();
    ASSERT_EQ(ethAddress(ether, {VOR_BOOL_FALSE, 0}), seedEthAddress("m/44'/60'/0'/0/0"));
    // forceStatus makes the token answer with status 0x6985, so the creation below returns
    // VOR_RV_ERROR partway through.
    token->forceStatus("00fb", 0x6985, 1);
    VOR_UINT16 bitcoin = 0;
    ASSERT_EQ(
        VOR_CreateContextBTC({VOR_COINTYPE_BTC, kBtcPath, VOR_BTC_TRANS_LEGACY}, device, &bitcoin),
        VOR_RV_ERROR);
    // The id goes into contexts whatever the creation returned.
    contexts.push_back(bitcoin);

    EXPECT_EQ(ethAddress(ether, {VOR_BOOL_FALSE, 1}), seedEthAddress("m/44'/60'/0'/0/1"));

    // A second failed activation comes just before signing, so the signature follows a broken-off
    // selection rather than an address query.
    token->forceStatus("00fb", 0x6985, 1);
    ASSERT_EQ(
        VOR_CreateContextBTC({VOR_COINTYPE_BTC, kBtcPath, VOR_BTC_TRANS_LEGACY}, device, &bitcoin),
        VOR_RV_ERROR);
    contexts.push_back(bitcoin);
    char* raw = nullptr;
    ASSERT_EQ(VOR_SignTransactionETH(ether, {VOR_BOOL_FALSE, 2}, 0, 21000, "1000",
                                     kEthRecipient.c_str(), "1", "", &raw),
              VOR_RV_OK);
    std::string why;
    const auto accepted = ethnode::accept(bytesOf(take(raw)), &why);
    ASSERT_TRUE(accepted) << why;
    EXPECT_EQ(accepted->sender, seedEthAddress("m/44'/60'/0'/0/2"));
    EXPECT_EQ(accepted->tx.chainId, 1u);
}

}  // namespace
