// Ethereum through the exported functions against the simulated token: every signed
// transaction is checked as a node would check it, and must recover to the address of its path.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "coinfixture.h"
#include "ethnode.h"
#include "hdkeys.h"
#include "keccak256.h"

namespace {

using vorsim::Bytes;

// Account path that each ETH context is created with. Addresses and keys below are taken at a
// BIP32_Path under it, and the extended-key test derives the same path from the token's seed.
const char* const kMainPath = "m/44'/60'/0'";
// Twenty bytes of 0x35 written as a 0x-prefixed hex address, used as the recipient of plain
// transfers and as the target of token transfers.
const std::string kRecipient = "0x3535353535353535353535353535353535353535";

// Drops a leading "0x" when present and decodes the rest. Text that is not hex adds a non-fatal
// failure and yields empty bytes, so the caller's comparison fails without the test stopping.
Bytes bytesOf(const std::string& hex0x) {
    const auto bytes = vorsim::fromHex(hex0x.substr(0, 2) == "0x" ? hex0x.substr(2) : hex0x);
    EXPECT_TRUE(bytes) << hex0x;
    return bytes.value_or(Bytes{});
}

class EthEndToEnd : public cointest::CoinFixture {
protected:
    // Creates a context for the chain id under kMainPath on the fixture's device. The id goes into
    // contexts whatever the creation returns, and it stays 0 if the call never writes it.
    VOR_UINT16 ethContext(int32_t chainId) {
        VOR_UINT16 id = 0;
        EXPECT_EQ(VOR_CreateContextETH({kMainPath, chainId}, device, &id), VOR_RV_OK);
        contexts.push_back(id);
        return id;
    }
    // Fetches the address text of a path in the context and decodes it to its 20 bytes, so it can
    // be compared with the sender that a node recovers from a signature.
    Bytes address(VOR_UINT16 context, BIP32_Path path) {
        char* text = nullptr;
        EXPECT_EQ(VOR_GetAddressETH(context, path, 0, &text), VOR_RV_OK);
        return bytesOf(take(text));
    }
};

// One transfer case. It holds the nonce, gas price and value as given to the signer, with gas
// price and value as decimal text, and the hex each field must have once the node decodes it. A
// zero comes back as no bytes, so its expected hex is empty.
struct Transfer {
    const char* name;
    int32_t chainId;
    VOR_UINT32 nonce;
    const char* gasPrice;
    const char* value;
    std::string nonceBytes, gasPriceBytes, valueBytes;  // as a node reads them, hex
};

class EtherTransfers : public EthEndToEnd, public testing::WithParamInterface<Transfer> {};

// Signs a plain 21000-gas transfer at path index 3. It then checks that the node accepts it, that
// the sender recovers to that path's address and not to index 4's, and that every field came
// through unchanged.
TEST_P(EtherTransfers, SignedForTheCallersChainAmountAndRecipient) {
    const Transfer& t = GetParam();
    const VOR_UINT16 context = ethContext(t.chainId);
    const BIP32_Path path = {VOR_BOOL_FALSE, 3};
    char* raw = nullptr;
    ASSERT_EQ(VOR_SignTransactionETH(context, path, t.nonce, 21000, t.gasPrice, kRecipient.c_str(),
                                     t.value, "", &raw),
              VOR_RV_OK);
    std::string why;
    const auto accepted = ethnode::accept(bytesOf(take(raw)), &why);
    ASSERT_TRUE(accepted) << why;
    EXPECT_EQ(accepted->sender, address(context, path));
    // A neighbouring path must not match, so the check proves that the key of the requested path
    // signed, not merely some key of the account.
    EXPECT_NE(accepted->sender, address(context, {VOR_BOOL_FALSE, 4}));
    EXPECT_EQ(accepted->tx.chainId, static_cast<uint64_t>(t.chainId));
    EXPECT_EQ(vorsim::toHex(accepted->tx.nonce), t.nonceBytes);
    EXPECT_EQ(vorsim::toHex(accepted->tx.gasPrice), t.gasPriceBytes);
    // 21000 is 0x5208.
    EXPECT_EQ(vorsim::toHex(accepted->tx.gasLimit), "5208");
    EXPECT_EQ(accepted->tx.to, bytesOf(kRecipient));
    EXPECT_EQ(vorsim::toHex(accepted->tx.value), t.valueBytes);
    EXPECT_TRUE(accepted->tx.data.empty());
}

// 20000000000 is 0x04a817c800 and 10^18 is 0x0de0b6b3a7640000. A nonce of 0, an empty value and
// "0" all encode as no bytes, and nonce 256 is 0x0100. The last value, 2^256 - 1, is 32 bytes of
// ff. The lambda names each case by its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, EtherTransfers,
    testing::Values(Transfer{"eip155Example", 1, 9, "20000000000", "1000000000000000000", "09",
                             "04a817c800", "0de0b6b3a7640000"},
                    Transfer{"nonceZeroNoValue", 1, 0, "1000", "", "", "03e8", ""},
                    Transfer{"classicChain", 61, 0xFFFFFFFF, "1", "0", "ffffffff", "01", ""},
                    Transfer{"largestChainByte", 255, 256, "0",
                             "115792089237316195423570985008687907853269984"
                             "665640564039457584007913129639935",
                             "0100", "", std::string(64, 'f')}),
    [](const auto& info) { return info.param.name; });

// Builds ERC-20 call data paying an amount to a holder, then signs it as the data of a transaction
// with no value. It checks both what reached the token and what the node decodes.
TEST_F(EthEndToEnd, TokenTransferFromTheBuiltCallData) {
    const VOR_UINT16 context = ethContext(1);
    const std::string holder = "0x00000000000000000000000000000000000000ab";
    char* abi = nullptr;
    ASSERT_EQ(VOR_BuildERC20AbiETH(context, holder.c_str(), "1234567890123456789012", &abi),
              VOR_RV_OK);
    const std::string callData = take(abi);
    // Clearing the token's log here leaves only the commands of the signing call in it.
    token->clearReceived();

    const BIP32_Path path = {VOR_BOOL_TRUE, 0};
    char* raw = nullptr;
    ASSERT_EQ(VOR_SignTransactionETH(context, path, 5, 60000, "3000000000", kRecipient.c_str(), "",
                                     callData.c_str(), &raw),
              VOR_RV_OK);
    const std::vector<std::string> received = token->receivedHex();
    // Keeps back() below from reading an empty vector.
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().substr(0, 8), "00c80100");  // the token instruction

    std::string why;
    const auto accepted = ethnode::accept(bytesOf(take(raw)), &why);
    ASSERT_TRUE(accepted) << why;
    EXPECT_EQ(accepted->sender, address(context, path));
    EXPECT_EQ(accepted->tx.data, bytesOf(callData));
    // The amount word ends in 1234567890123456789012, 0x42ed123b0bd8203a14.
    EXPECT_EQ(vorsim::toHex(Bytes(accepted->tx.data.end() - 10, accepted->tx.data.end())),
              "0042ed123b0bd8203a14");
    // The holder address sits after the 4-byte selector and the 12 zero bytes that pad it to a
    // 32-byte word, so it occupies bytes 16 to 36.
    EXPECT_EQ(Bytes(accepted->tx.data.begin() + 16, accepted->tx.data.begin() + 36),
              bytesOf(holder));
    // An empty value string is sent as zero, which decodes to no bytes.
    EXPECT_TRUE(accepted->tx.value.empty());
}

// The largest data the interface admits, with every other element at its largest, comes back
// signed and whole; one byte more is refused before anything is sent.
TEST_F(EthEndToEnd, LargestDataComesBackWhole) {
    // Chain 255 with the largest gas price and value, 2^256 - 1, and the largest 32-bit nonce and
    // gas limit.
    const VOR_UINT16 context = ethContext(255);
    const std::string max =
        "115792089237316195423570985008687907853269984665640564039457584007913129639935";
    std::string data = "0x";
    // Byte i of the data is i * 7 truncated to 8 bits, so a dropped, doubled or shifted byte
    // changes what the node sees.
    for (size_t i = 0; i < VOR_ETH_DATA_MAX; ++i) data += vorsim::toHex(Bytes{uint8_t(i * 7)});
    const BIP32_Path path = {VOR_BOOL_FALSE, 1};
    char* raw = nullptr;
    ASSERT_EQ(VOR_SignTransactionETH(context, path, 0xFFFFFFFF, 0xFFFFFFFF, max.c_str(),
                                     kRecipient.c_str(), max.c_str(), data.c_str(), &raw),
              VOR_RV_OK);
    std::string why;
    const auto accepted = ethnode::accept(bytesOf(take(raw)), &why);
    ASSERT_TRUE(accepted) << why;
    EXPECT_EQ(accepted->sender, address(context, path));
    EXPECT_EQ(accepted->tx.data, bytesOf(data));
    EXPECT_EQ(accepted->tx.chainId, 255u);

    // Clearing first lets the empty check below prove that the oversized call sent nothing to the
    // token.
    token->clearReceived();
    EXPECT_EQ(VOR_SignTransactionETH(context, path, 0, 21000, "1", kRecipient.c_str(), "",
                                     (data + "00").c_str(), &raw),
              VOR_RV_ARGUMENT_BAD);
    EXPECT_TRUE(token->receivedHex().empty());
}

// A recipient with its EIP-55 checksum is paid, by a transfer and by a token transfer.
TEST_F(EthEndToEnd, ChecksummedRecipients) {
    const VOR_UINT16 context = ethContext(1);
    // Mixed-case hex as a checksummed address; toBytes is the same address decoded from lower-case
    // hex.
    const std::string to = "0xdbF03B407c01E7cD3CBea99509d93f8DDDC8C6FB";
    const Bytes toBytes = bytesOf("dbf03b407c01e7cd3cbea99509d93f8dddc8c6fb");
    char* abi = nullptr;
    ASSERT_EQ(VOR_BuildERC20AbiETH(context, to.c_str(), "9", &abi), VOR_RV_OK);
    const std::string callData = take(abi);
    // First a plain transfer with no data, then a token transfer whose call data names the same
    // address. Both must carry that address as their to field.
    for (const std::string& data : {std::string(), callData}) {
        char* raw = nullptr;
        ASSERT_EQ(VOR_SignTransactionETH(context, {VOR_BOOL_FALSE, 0}, 1, 60000, "1000", to.c_str(),
                                         "", data.c_str(), &raw),
                  VOR_RV_OK);
        std::string why;
        const auto accepted = ethnode::accept(bytesOf(take(raw)), &why);
        ASSERT_TRUE(accepted) << why;
        EXPECT_EQ(accepted->tx.to, toBytes);
        // Only the call data holds the address a second time, at bytes 16 to 36 of its first
        // argument word.
        if (!data.empty()) {
            EXPECT_EQ(Bytes(accepted->tx.data.begin() + 16, accepted->tx.data.begin() + 36),
                      toBytes);
        }
    }
}

// The public key of a path must hash to its address, and the main node must equal the extended
// public key derived from the token's seed. VOR_SetMyAddressETH must also answer with the same
// address as VOR_GetAddressETH.
TEST_F(EthEndToEnd, KeysMatchTheAddressAndTheSeed) {
    const VOR_UINT16 context = ethContext(1);
    const BIP32_Path path = {VOR_BOOL_FALSE, 7};
    char* text = nullptr;
    ASSERT_EQ(VOR_GetHDNodeETH(context, 0, path, &text), VOR_RV_OK);
    const Bytes publicKey = bytesOf(take(text));
    // 65 bytes is an uncompressed key: a prefix byte followed by two 32-byte coordinates. The
    // address is the last 20 bytes, bytes 12 to 32, of the Keccak-256 hash of the 64 bytes after
    // the prefix.
    ASSERT_EQ(publicKey.size(), 65u);
    const Bytes hash = vorsim::keccak256(Bytes(publicKey.begin() + 1, publicKey.end()));
    EXPECT_EQ(Bytes(hash.begin() + 12, hash.end()), address(context, path));

    ASSERT_EQ(VOR_GetMainHDNodeETH(context, 1, &text), VOR_RV_OK);
    // Deriving the token's coinSeed along kMainPath gives the reference extended public key.
    EXPECT_EQ(take(text), vorsim::HdKeys(token->state().coinSeed).derive(kMainPath)->xpub());
    ASSERT_EQ(VOR_SetMyAddressETH(context, path, &text), VOR_RV_OK);
    EXPECT_EQ(bytesOf(take(text)), address(context, path));
}

// Each call holds the device from its context's activation to its answer, so a Bitcoin query
// on another thread never lands between the ETH applet's selection and its signing command.
TEST_F(EthEndToEnd, SigningBesideBitcoinCallsOnAnotherThread) {
    const VOR_UINT16 eth = ethContext(1);
    VOR_UINT16 btc = 0;
    ASSERT_EQ(
        VOR_CreateContextBTC({VOR_COINTYPE_BTC, "m/44'/0'/0'", VOR_BTC_TRANS_LEGACY}, device, &btc),
        VOR_RV_OK);
    contexts.push_back(btc);
    // The signer's address is read before the Bitcoin thread starts, so each signature below is
    // compared with a value fetched without contention.
    const Bytes signer = address(eth, {VOR_BOOL_FALSE, 0});
    constexpr int kRounds = 15;
    std::vector<VOR_RV> btcCodes;
    // Only this thread writes btcCodes, and the main thread reads it after join, so no lock is
    // taken.
    std::thread bitcoin([&] {
        for (int i = 0; i < kRounds; ++i) {
            char* text = nullptr;
            btcCodes.push_back(VOR_GetAddressBTC(btc, {VOR_BOOL_FALSE, 0}, 0, &text));
            if (text) VOR_FreeMemory(text);
        }
    });
    // Each round uses nonce i, so the 15 transactions differ, yet each must recover to the same
    // signer.
    for (int i = 0; i < kRounds; ++i) {
        char* raw = nullptr;
        ASSERT_EQ(VOR_SignTransactionETH(eth, {VOR_BOOL_FALSE, 0}, i, 21000, "1000",
                                         kRecipient.c_str(), "1", "", &raw),
                  VOR_RV_OK);
        const auto accepted = ethnode::accept(bytesOf(take(raw)));
        ASSERT_TRUE(accepted);
        EXPECT_EQ(accepted->sender, signer);
    }
    bitcoin.join();
    // Every one of the 15 Bitcoin queries must have succeeded despite the interleaving.
    EXPECT_EQ(btcCodes, std::vector<VOR_RV>(kRounds, VOR_RV_OK));
}

}  // namespace
