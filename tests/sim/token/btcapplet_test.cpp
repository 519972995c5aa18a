// The card's BTC applet in hex, as the host speaks to it: reached only while selected, its
// settings, keys and addresses, and the signature digests it signs.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../../sdk/formats/vectorfile.h"
#include "bitcointx.h"
#include "cardfixture.h"
#include "tlv.h"

namespace vorsim {
namespace {

// A state whose applet table holds the BTC applet under kBtcAid, so that it can be selected; the
// value stored with it is used as given.
TokenState withBtcApplet() {
    TokenState s;
    s.applets[kBtcAid] = 0x01080003;
    return s;
}

// Select by name with a data length of 0x10, so kBtcAid must encode to 16 bytes.
const std::string kSelectBtc = "00a4040010" + toHex(kBtcAid);

// TLV(08, text) of a key path.
std::string pathData(const std::string& path) {
    return toHex(tlv::encode(0x08, Bytes(path.begin(), path.end())));
}

// Puts the data's length in bytes, as one hex byte, before the data: pathData("m/0'/1") is 08 06
// plus six characters, eight bytes, so "08" comes first. It fits data of up to 255 bytes.
std::string lc(const std::string& dataHex) {
    return toHex({static_cast<uint8_t>(dataHex.size() / 2)}) + dataHex;
}

// Drops the last four hex digits, the status word, and reads the rest as text; the answer must be
// valid hex.
std::string ascii(const std::string& answerHex) {
    const Bytes b = *fromHex(answerHex.substr(0, answerHex.size() - 4));
    return std::string(b.begin(), b.end());
}

class BtcAppletTest : public CardTest {
protected:
    BtcAppletTest() : CardTest(withBtcApplet()) {}
};

TEST_F(BtcAppletTest, ReachedOnlyWhileSelected) {
    EXPECT_EQ(status("00f5010000"), "6d00");
    // Selecting another applet leaves the BTC command refused, just as before any select.
    EXPECT_EQ(status("00a4040008" + toHex(kU2fAid)), "9000");
    EXPECT_EQ(status("00f5010000"), "6d00");
    EXPECT_EQ(status(kSelectBtc), "9000");
    EXPECT_EQ(status("00f5010000"), "9000");
    // The P1 of the F5 command is what lands in btcCoinType.
    EXPECT_EQ(card.state().btcCoinType, 1);
    EXPECT_EQ(status("00fa000000"), "9000");
    EXPECT_EQ(card.state().btcUnit, 0);
    // The card's own commands still reach the card.
    EXPECT_EQ(status("00fb0102"), "9000");
    EXPECT_EQ(card.state().timeout, 0x0102);
    // A select with no name deselects the BTC applet: its command is refused again, as at the
    // start.
    EXPECT_EQ(status("00a40400"), "9000");
    EXPECT_EQ(status("00f5010000"), "6d00");
}

TEST_F(BtcAppletTest, SettingsOutOfRangeRefused) {
    ASSERT_EQ(status(kSelectBtc), "9000");
    EXPECT_EQ(status("00f5040000"), "6a86");
    EXPECT_EQ(status("00fa030000"), "6a86");
    // Neither refused value was stored: the settings stay at 0 and 2, not 4 and 3.
    EXPECT_EQ(card.state().btcCoinType, 0);
    EXPECT_EQ(card.state().btcUnit, 2);
}

TEST_F(BtcAppletTest, ExtendedKeyOfAPublishedPath) {
    ASSERT_EQ(status(kSelectBtc), "9000");
    EXPECT_EQ(ascii(send("00e60000" + lc(pathData("m/0'/1")))),
              "xpub6ASuArnXKPbfEwhqN6e3mwBcDTgzisQN1wXN9BJcM47sSikHjJf3UFHKkNAWbWMiGj7Wf5uMash7SyYq"
              "527Hqck2AxYysAA7xmALppuCkwQ");
    // A path without the leading m is refused.
    EXPECT_EQ(status("00e60000" + lc(pathData("44'/0'"))), "6a80");
}

TEST_F(BtcAppletTest, AddressFormsByTypeAndCoin) {
    ASSERT_EQ(status(kSelectBtc), "9000");
    const std::string path = pathData("m/44'/0'/0'/0/0");
    // The P2 byte picks the address form: 00 and 04 give different forms here, and 01 is refused
    // at the end.
    const std::string legacy = ascii(send("00f60200" + lc(path)));
    EXPECT_EQ(legacy.substr(0, 1), "1");
    const std::string segwit = ascii(send("00f60204" + lc(path)));
    EXPECT_EQ(segwit.substr(0, 4), "bc1q");
    EXPECT_EQ(segwit.size(), 42u);
    // Changing the coin type to 1, then 2, changes the prefix of the same path's address.
    ASSERT_EQ(status("00f5010000"), "9000");
    EXPECT_EQ(ascii(send("00f60000" + lc(path))).substr(0, 13), "bitcoincash:q");
    ASSERT_EQ(status("00f5020000"), "9000");
    EXPECT_EQ(ascii(send("00f60000" + lc(path))).substr(0, 1), "L");
    EXPECT_EQ(ascii(send("00f60004" + lc(path))).substr(0, 5), "ltc1q");
    EXPECT_EQ(status("00f60001" + lc(path)), "6a86");
}

TEST_F(BtcAppletTest, SigningNeedsItsPackagesInOrder) {
    ASSERT_EQ(status(kSelectBtc), "9000");
    // Neither 2A nor F8 with P1 03, the last-package form that signedBy in the digest test uses,
    // is accepted before a first package.
    EXPECT_EQ(status("002a0000"), "6985");
    EXPECT_EQ(status("00f8030003100100"), "6985");
}

// The native P2WPKH example of BIP-143: the digest of its second input.
TEST(BitcoinTransaction, Bip143Digest) {
    // Each vector row is a key and a value; a repeated key keeps its last value.
    std::map<std::string, std::string> fields;
    for (const auto& row : readVectors("bip143_native_p2wpkh.txt")) fields[row.at(0)] = row.at(1);
    const auto tx = bitcoin::Transaction::parse(*fromHex(fields["tx"]));
    ASSERT_TRUE(tx);
    EXPECT_EQ(tx->inputs.size(), 2u);
    EXPECT_EQ(tx->lockTime, 0x11u);
    // The digest of the input named in the file, using its script code and amount, under
    // SIGHASH_ALL.
    EXPECT_EQ(toHex(tx->bip143Sighash(std::stoul(fields["input"]), *fromHex(fields["scriptCode"]),
                                      std::stoull(fields["amount"]), bitcoin::kSighashAll)),
              fields["digest"]);
}

TEST(BitcoinTransaction, ParseSerializeRoundTrip) {
    bitcoin::Transaction tx;
    tx.segwit = true;
    tx.inputs.resize(2);
    for (auto& in : tx.inputs) in.prevHash.assign(32, 0xAB);
    tx.inputs[0].witness = {Bytes(71, 1), Bytes(33, 2)};
    tx.inputs[1].witness = {Bytes(72, 3), Bytes(33, 4)};
    tx.outputs.push_back({1000, Bytes(22, 5)});
    tx.lockTime = 7;
    const auto back = bitcoin::Transaction::parse(tx.serialize());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->serialize(), tx.serialize());
    EXPECT_EQ(back->inputs[1].witness, tx.inputs[1].witness);
    // One extra byte after a whole transaction makes parse fail, so the bytes must end exactly
    // where the transaction ends.
    Bytes trailing = tx.serialize();
    trailing.push_back(0);
    EXPECT_FALSE(bitcoin::Transaction::parse(trailing));
}

}  // namespace
}  // namespace vorsim
