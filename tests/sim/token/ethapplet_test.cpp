// The card's ETH applet in hex, as the host speaks to it: reached only while selected, keys and
// addresses of the seed, and signed transactions checked as a node would check them.
#include <gtest/gtest.h>

#include "cardfixture.h"
#include "commandapdu.h"
#include "ethnode.h"
#include "keccak256.h"
#include "tlv.h"

namespace vorsim {
namespace {

// A state holding the ETH applet under kEthAid, so that SetUp's select succeeds.
TokenState withEthApplet() {
    TokenState s;
    s.applets[kEthAid] = 0x01010001;
    return s;
}

const std::string kPath = "m/44'/60'/0'/0/0";
const Bytes kRecipient = Bytes(20, 0x35);

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Builds an APDU through CommandApdu with only INS, P1, P2 and data set; every other field keeps
// CommandApdu's default.
std::string command(uint8_t ins, uint8_t p1, uint8_t p2, const Bytes& data) {
    CommandApdu a;
    a.ins = ins;
    a.p1 = p1;
    a.p2 = p2;
    a.data = data;
    return toHex(a.encode());
}

// A 68-byte call: four selector bytes, then the 20-byte address left-padded with 12 zeros to a
// 32-byte word, then the amount as the last byte of a second 32-byte word.
Bytes transferCall(const Bytes& to, uint8_t amount) {
    Bytes data = {0xA9, 0x05, 0x9C, 0xBB};
    data.insert(data.end(), 12, 0x00);
    data.insert(data.end(), to.begin(), to.end());
    data.insert(data.end(), 31, 0x00);
    data.push_back(amount);
    return data;
}

// The signing TLVs 41 to 48 in order; `skip` leaves one out.
Bytes signingData(const eth::Transaction& tx, const std::string& path, const Bytes& chainId,
                  int skip = 0) {
    const Bytes elements[] = {tx.nonce, tx.gasPrice, tx.gasLimit, tx.to,
                              tx.value, tx.data,     text(path),  chainId};
    Bytes out;
    // With skip at its default of 0, no tag from 0x41 to 0x48 matches, so all eight elements go
    // out.
    for (int i = 0; i < 8; ++i) {
        if (0x41 + i != skip) tlv::append(out, static_cast<uint16_t>(0x41 + i), elements[i]);
    }
    return out;
}

// A one-byte zero nonce, no data and chain id 0; the chain id the card signs with comes from the
// last TLV of signingData, not from this field.
eth::Transaction transfer() {
    return {{0x00},
            {0x04, 0xA8, 0x17, 0xC8, 0x00},
            {0x52, 0x08},
            kRecipient,
            {0x0D, 0xE0, 0xB6, 0xB3, 0xA7, 0x64, 0x00, 0x00},
            {},
            0};
}

class EthAppletTest : public CardTest {
protected:
    EthAppletTest() : CardTest(withEthApplet()) {}
    // The ASSERT stops each test before its body if the ETH applet cannot be selected.
    void SetUp() override { ASSERT_EQ(status("00a4040010" + toHex(kEthAid)), "9000"); }

    // Checks that the status word is 9000 and returns the bytes before it.
    Bytes data(const std::string& answerHex) {
        EXPECT_EQ(answerHex.substr(answerHex.size() - 4), "9000");
        return *fromHex(answerHex.substr(0, answerHex.size() - 4));
    }
    Bytes addressOf(const std::string& path) {
        // F6 takes the path as plain text, not as TLV, and the trailing 14 asks for 20 bytes, the
        // size of an address.
        return data(send(command(0xF6, 0x00, 0x00, text(path)) + "14"));
    }
};

TEST_F(EthAppletTest, ReachedOnlyWhileSelected) {
    // This command works only while ETH is selected; the same command after selecting U2F is
    // refused.
    EXPECT_EQ(status(command(0xF6, 0x00, 0x01, text(kPath))), "9000");
    EXPECT_EQ(status("00a4040008" + toHex(kU2fAid)), "9000");
    EXPECT_EQ(status(command(0xF6, 0x00, 0x01, text(kPath))), "6d00");
}

TEST_F(EthAppletTest, KeysOfTheSeed) {
    // Outside check: the published extended key of the BIP-32 test seed at m/0'.
    const Bytes xpub = data(send(command(0xE6, 0x00, 0x01, tlv::encode(0x08, text("m/0'")))));
    EXPECT_EQ(std::string(xpub.begin(), xpub.end()),
              "xpub68Gmy5EdvgibQVfPdqkBBCHxA5htiqg55crXYuXoQRKfDBFA1WEjWgP6LHhwBZeNK1VTsfTFUHCdrfp1"
              "bgwQ9xv5ski8PX9rL2dZXvgGDnw");

    // P2 00 gives the raw public key, 65 bytes behind a 04 prefix; the 64 bytes after the prefix
    // are hashed, and the address is the last 20 of the 32-byte Keccak hash.
    const Bytes key = data(send(command(0xE6, 0x00, 0x00, tlv::encode(0x08, text(kPath)))));
    ASSERT_EQ(key.size(), 65u);
    EXPECT_EQ(key[0], 0x04);
    const Bytes hash = keccak256(Bytes(key.begin() + 1, key.end()));
    const Bytes address = addressOf(kPath);
    EXPECT_EQ(address, Bytes(hash.begin() + 12, hash.end()));
    // Every tag gives the same address; other paths give others.
    EXPECT_EQ(data(send(command(0xF6, 0x00, 0x02, text(kPath)) + "14")), address);
    EXPECT_NE(addressOf("m/44'/60'/0'/0/1"), address);
}

TEST_F(EthAppletTest, KeyRequestsItCannotServe) {
    // E6 with P2 02 is refused on its parameters; the rest are refused on their data: a path not
    // wrapped in TLV 08, a path without m, and a step that is not a number.
    EXPECT_EQ(status(command(0xE6, 0x00, 0x02, tlv::encode(0x08, text(kPath)))), "6a86");
    EXPECT_EQ(status(command(0xE6, 0x00, 0x00, text(kPath))), "6a80");
    EXPECT_EQ(status(command(0xE6, 0x00, 0x00, tlv::encode(0x08, text("44'/60'")))), "6a80");
    EXPECT_EQ(status(command(0xF6, 0x00, 0x00, text("m/x"))), "6a80");
}

struct SignCase {
    const char* name;
    uint8_t ins;
    eth::Transaction tx;
    uint8_t chainId;
};

class EthAppletSigns : public EthAppletTest, public testing::WithParamInterface<SignCase> {};

TEST_P(EthAppletSigns, WhatTheHostSentWithTheKeyOfThePath) {
    const SignCase& c = GetParam();
    // Signing goes with P1 01 and a one-byte chain id; the answer is the whole signed transaction,
    // which the node check must accept.
    const Bytes signedTx =
        data(send(command(c.ins, 0x01, 0x00, signingData(c.tx, kPath, {c.chainId}))));
    std::string why;
    const auto accepted = ethnode::accept(signedTx, &why);
    ASSERT_TRUE(accepted) << why;
    // The sender recovered from the signature must be the address of kPath, which ties the
    // signature to that path's key.
    EXPECT_EQ(accepted->sender, addressOf(kPath));
    EXPECT_EQ(accepted->tx.chainId, c.chainId);
    EXPECT_EQ(accepted->tx.nonce, Bytes{});  // nonce 0 arrives as 00 and is signed as zero
    EXPECT_EQ(accepted->tx.gasPrice, c.tx.gasPrice);
    EXPECT_EQ(accepted->tx.gasLimit, c.tx.gasLimit);
    EXPECT_EQ(accepted->tx.to, c.tx.to);
    EXPECT_EQ(accepted->tx.value, c.tx.value);
    EXPECT_EQ(accepted->tx.data, c.tx.data);
}

SignCase erc20() {
    eth::Transaction tx = transfer();
    tx.value.clear();
    tx.data = transferCall(Bytes(20, 0x77), 5);
    // A token transfer with no value and a transfer call as data, sent under INS C8 rather than
    // 2A.
    return {"erc20Transfer", 0xC8, tx, 1};
}

// The 255 case puts the chain id in a byte with its high bit set.
INSTANTIATE_TEST_SUITE_P(Cases, EthAppletSigns,
                         testing::Values(SignCase{"etherMainnet", 0x2A, transfer(), 1},
                                         SignCase{"etherClassic", 0x2A, transfer(), 61},
                                         SignCase{"highChainIdByte", 0x2A, transfer(), 255},
                                         erc20()),
                         [](const auto& info) { return info.param.name; });

TEST_F(EthAppletTest, SigningRequestsItRefuses) {
    const eth::Transaction tx = transfer();
    eth::Transaction shortRecipient = tx;
    shortRecipient.to.pop_back();
    eth::Transaction wideNumber = tx;
    wideNumber.value = Bytes(33, 0x01);
    const Bytes good = signingData(tx, kPath, {1});
    Bytes reordered = good;
    std::swap(reordered[0], reordered[3]);  // 41 01 00 42 ... becomes 42 01 00 41 ...
    // The good data under P1 00 is refused on the parameter, not on the data.
    EXPECT_EQ(status(command(0x2A, 0x00, 0x00, good)), "6a86");
    // Leaving out TLV 44 (the recipient), swapping the tag order, a two-byte chain id, a 19-byte
    // recipient, a 33-byte value and a malformed path are each refused as bad data.
    EXPECT_EQ(status(command(0x2A, 0x01, 0x00, signingData(tx, kPath, {1}, 0x44))), "6a80");
    EXPECT_EQ(status(command(0x2A, 0x01, 0x00, reordered)), "6a80");
    EXPECT_EQ(status(command(0x2A, 0x01, 0x00, signingData(tx, kPath, {0, 1}))), "6a80");
    EXPECT_EQ(status(command(0x2A, 0x01, 0x00, signingData(shortRecipient, kPath, {1}))), "6a80");
    EXPECT_EQ(status(command(0x2A, 0x01, 0x00, signingData(wideNumber, kPath, {1}))), "6a80");
    EXPECT_EQ(status(command(0x2A, 0x01, 0x00, signingData(tx, "m/q", {1}))), "6a80");
}

TEST_F(EthAppletTest, TokenInstructionSignsOnlyATransferCall) {
    eth::Transaction tx = transfer();
    // The lambda captures tx by reference, so each call changes tx.data for good, and
    // tx.to.clear() below also holds for the last call.
    auto withData = [&](Bytes data) {
        tx.data = std::move(data);
        return status(command(0xC8, 0x01, 0x00, signingData(tx, kPath, {1})));
    };
    const Bytes call = transferCall(Bytes(20, 0x77), 5);
    EXPECT_EQ(withData(call), "9000");
    EXPECT_EQ(withData({}), "6a80");
    // The call cut short by one byte, to 67.
    EXPECT_EQ(withData(Bytes(call.begin(), call.end() - 1)), "6a80");
    Bytes otherSelector = call;
    otherSelector[0] = 0x23;
    EXPECT_EQ(withData(otherSelector), "6a80");
    Bytes dirtyPadding = call;
    // Byte 10 lies in the twelve zero bytes that pad the address word (bytes 4 to 15).
    dirtyPadding[10] = 0x01;
    EXPECT_EQ(withData(dirtyPadding), "6a80");
    // With no recipient, even the good call is refused.
    tx.to.clear();
    EXPECT_EQ(withData(call), "6a80");
}

}  // namespace
}  // namespace vorsim
