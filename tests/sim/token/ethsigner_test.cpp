// The ETH applet's signer against the published EIP-155 example, and its RLP.
#include "ethsigner.h"

#include <gtest/gtest.h>

#include <map>

#include "../../sdk/formats/vectorfile.h"
#include "ethnode.h"
#include "rlp.h"

namespace {

using vorsim::Bytes;
using vorsim::fromHex;
using vorsim::toHex;

// Reads each field of the example as bytes by name; every value in the file must be valid hex.
std::map<std::string, Bytes> eip155Example() {
    std::map<std::string, Bytes> fields;
    for (const auto& row : readVectors("eip155_signed.txt"))
        fields[row.at(0)] = *fromHex(row.at(1));
    return fields;
}

TEST(EthSigner, SignsThePublishedEip155ExampleByteForByte) {
    auto f = eip155Example();
    const vorsim::eth::Transaction tx{
        f["nonce"], f["gas_price"], f["gas_limit"], f["to"], f["value"], {}, f["chain_id"][0]};
    // Each stage is checked in turn: the RLP payload, its hash, the signed bytes, and the sender's
    // address from the key.
    EXPECT_EQ(toHex(vorsim::eth::signingPayload(tx)), toHex(f["signing_data"]));
    EXPECT_EQ(toHex(vorsim::eth::signingHash(tx)), toHex(f["signing_hash"]));
    const auto signedTx = vorsim::eth::sign(tx, f["private_key"]);
    ASSERT_TRUE(signedTx);
    EXPECT_EQ(toHex(*signedTx), toHex(f["signed"]));
    EXPECT_EQ(toHex(vorsim::eth::addressOf(*vorsim::eth::publicKeyOf(f["private_key"]))),
              toHex(f["sender"]));
}

TEST(EthSigner, NodeRecoversTheSenderAndFieldsOfThePublishedTransaction) {
    auto f = eip155Example();
    std::string why;
    const auto accepted = ethnode::accept(f["signed"], &why);
    ASSERT_TRUE(accepted) << why;
    EXPECT_EQ(toHex(accepted->sender), toHex(f["sender"]));
    EXPECT_EQ(accepted->tx.chainId, 1u);
    EXPECT_EQ(toHex(accepted->tx.value), toHex(f["value"]));
}

// What makes the node check worth having: any change to the signed fields moves the sender.
TEST(EthSigner, TamperedTransactionsRecoverAnotherSender) {
    auto f = eip155Example();
    Bytes otherChain = f["signed"];
    ASSERT_EQ(otherChain[43], 0x25);  // v = 37, chain 1
    otherChain[43] = 0x27;            // v = 39, chain 2
    Bytes otherValue = f["signed"];
    otherValue[36] ^= 0x01;  // inside the value
    // r and s stay as they were signed, so recovery over a changed v or payload still gives a key,
    // but another one, and accept succeeds.
    for (const Bytes& tampered : {otherChain, otherValue}) {
        const auto accepted = ethnode::accept(tampered);
        ASSERT_TRUE(accepted);
        EXPECT_NE(toHex(accepted->sender), toHex(f["sender"]));
    }
    EXPECT_EQ(ethnode::accept(otherChain)->tx.chainId, 2u);
}

TEST(EthSigner, LeadingZerosOfNumbersAreNotSigned) {
    const Bytes key(32, 0x11);
    // The padded form has a 00 nonce and a 00 before 03 E8, the minimal one neither; both must
    // sign to the same bytes.
    const vorsim::eth::Transaction padded{
        {0x00}, {0x00, 0x03, 0xE8}, {0x52, 0x08}, Bytes(20, 0xAB), {}, {}, 300};
    const vorsim::eth::Transaction minimal{{}, {0x03, 0xE8}, {0x52, 0x08}, Bytes(20, 0xAB),
                                           {}, {},           300};
    EXPECT_EQ(vorsim::eth::sign(padded, key), vorsim::eth::sign(minimal, key));
    const auto accepted = ethnode::accept(*vorsim::eth::sign(padded, key));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->tx.chainId, 300u);
    EXPECT_EQ(accepted->sender, vorsim::eth::addressOf(*vorsim::eth::publicKeyOf(key)));
}

TEST(EthSigner, RefusesKeysOutsideTheCurve) {
    const vorsim::eth::Transaction tx;
    // sign returns no value for each of these keys; the third is 31 bytes long instead of 32.
    EXPECT_FALSE(vorsim::eth::sign(tx, Bytes(32, 0x00)));
    EXPECT_FALSE(vorsim::eth::sign(tx, Bytes(32, 0xFF)));
    EXPECT_FALSE(vorsim::eth::sign(tx, Bytes(31, 0x11)));
}

struct RlpCase {
    const char* name;
    Bytes encoded;
    Bytes expected;
};

std::vector<RlpCase> rlpEncodings() {
    const Bytes dog = {'d', 'o', 'g'};
    const Bytes cat = {'c', 'a', 't'};
    Bytes long56 = {0xB8, 56};
    long56.insert(long56.end(), 56, 'a');
    // The long form starts at 56 bytes, where B8 says one length byte follows. Leading zero bytes
    // are dropped, so 00 00 encodes like zero, as 80. 1024 is 04 00, so its prefix is 80 + 2 = 82.
    // Cat and dog encode to four bytes each, so their list is C0 + 8 = C8.
    return {
        {"emptyString", vorsim::rlp::encodeString({}), {0x80}},
        {"singleLowByte", vorsim::rlp::encodeString({0x0F}), {0x0F}},
        {"singleHighByte", vorsim::rlp::encodeString({0x80}), {0x81, 0x80}},
        {"shortString", vorsim::rlp::encodeString(dog), {0x83, 'd', 'o', 'g'}},
        {"longString", vorsim::rlp::encodeString(Bytes(56, 'a')), long56},
        {"zero", vorsim::rlp::encodeInteger(uint64_t{0}), {0x80}},
        {"zeroBytes", vorsim::rlp::encodeInteger(Bytes{0x00, 0x00}), {0x80}},
        {"integer1024", vorsim::rlp::encodeInteger(uint64_t{1024}), {0x82, 0x04, 0x00}},
        {"emptyList", vorsim::rlp::encodeList({}), {0xC0}},
        {"list",
         vorsim::rlp::encodeList({vorsim::rlp::encodeString(cat), vorsim::rlp::encodeString(dog)}),
         {0xC8, 0x83, 'c', 'a', 't', 0x83, 'd', 'o', 'g'}},
    };
}

class RlpEncoding : public testing::TestWithParam<RlpCase> {};

TEST_P(RlpEncoding, MatchesTheCanonicalFormAndDecodesBack) {
    EXPECT_EQ(toHex(GetParam().encoded), toHex(GetParam().expected));
    // Here decode only has to succeed; its result is not compared.
    EXPECT_TRUE(vorsim::rlp::decode(GetParam().encoded));
}

INSTANTIATE_TEST_SUITE_P(Cases, RlpEncoding, testing::ValuesIn(rlpEncodings()),
                         [](const auto& info) { return info.param.name; });

TEST(RlpDecoding, RefusesWhatANodeRefuses) {
    // The adjacent literals "b90003" and "61" form one case: a two-byte length 0003 whose first
    // byte is zero.
    for (const char* text : {
             "",        // nothing
             "8100",    // a low byte with a prefix
             "b80100",  // long form for a short string
             "b90003"
             "61",          // long length with a leading zero
             "83646f",      // string cut short
             "c3836461",    // list item runs past the list
             "83646f6700",  // bytes after the item
         }) {
        EXPECT_FALSE(vorsim::rlp::decode(*fromHex(text))) << text;
    }
    // C8 is a list of 8 bytes holding "cat" and "dog".
    const auto list = vorsim::rlp::decode(*fromHex("c88363617483646f67"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->items.size(), 2u);
    EXPECT_EQ(list->items[1].bytes, (Bytes{'d', 'o', 'g'}));
}

}  // namespace
