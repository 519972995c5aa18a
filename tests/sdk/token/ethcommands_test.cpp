// The ETH applet commands on the wire: the exact command bytes, the answer forms and the
// refusals that send nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tokentestsupport.h"

using namespace tokentest;

namespace {

// The 20-byte recipient as 40 hex digits: Elements::to holds its bytes, and the expected commands
// splice the text in after 4414, which is tag 0x44 with length 0x14 = 20.
const std::string kRecipient = "3535353535353535353535353535353535353535";
// Sixteen characters, which is why its TLV reads 4710 in signing commands and why the address and
// key commands carry the length byte 0x10.
const std::string kKeyPath = "m/44'/60'/0'/0/0";

// The elements of a signing command, as the signing flow hands them over.
struct Elements {
    // A one-byte zero nonce is expected on the wire as 4100, an empty value, while {0x01} in
    // nonceOne goes out as 410101.
    Bytes nonce = {0x00};
    Bytes gasPrice = {0x03, 0xE8};
    Bytes gasLimit = {0x52, 0x08};
    Bytes to = hex(kRecipient);
    // Value and data stay empty by default and go out as 4500 and 4600.
    Bytes value;
    Bytes data;
    Bytes path = Bytes(kKeyPath.begin(), kKeyPath.end());
    Bytes chainId = {0x01};
};

struct SignCase {
    const char* name;
    // When true, the instruction is C8 instead of 2A; the TLVs stay the same.
    bool erc20;
    Elements elements;
    std::string command;  // lower-case hex
};

// Expected TLV text of the default Elements, with tags 0x41 to 0x48 in signing order and the nonce
// and data TLVs passed in. With 4100 and 4600 it is 57 bytes, so its Lc is 0x39.
std::string workedTlvs(const std::string& nonceTlv, const std::string& dataTlv) {
    return nonceTlv + "420203e8" + "43025208" + "4414" + kRecipient + "4500" + dataTlv + "4710" +
           hexText(kKeyPath) + "480101";
}

std::vector<SignCase> signCases() {
    const std::string worked = workedTlvs("4100", "4600");
    Elements nonce1;
    nonce1.nonce = {0x01};
    Elements long300;
    long300.data = pattern(300);
    // 300 bytes of data take the header 46 82 01 2c, so the TLVs total 55 + 4 + 300 = 359 bytes.
    // That is above 255, so the command switches to the three-byte Lc 000167.
    const std::string tlvs300 = workedTlvs("4100", "4682012c" + hexOf(pattern(300)));
    Elements withValue;
    withValue.value = {0x0D, 0xE0, 0xB6, 0xB3, 0xA7, 0x64, 0x00, 0x00};
    withValue.chainId = {0x3D};
    // Eight bytes of value and chainId 0x3D; the rest matches the worked TLVs, 65 bytes in all.
    const std::string valueTlvs = "4100420203e8430252084414" + kRecipient + "45080de0b6b3a7640000" +
                                  "46004710" + hexText(kKeyPath) + "48013d";
    auto lc = [](const std::string& tlvs) {  // one byte: every other case stays below 256
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>(tlvs.size() / 2));
        return std::string(buf);
    };
    // Every command is 00, the instruction, P1 01 and P2 00, then Lc and the TLVs, with no
    // trailing Le.
    return {
        {"workedData", false, {}, "002a0100" + lc(worked) + worked},
        {"erc20OnlyChangesTheInstruction", true, {}, "00c80100" + lc(worked) + worked},
        {"nonceOne", false, nonce1,
         "002a0100" + lc(workedTlvs("410101", "4600")) + workedTlvs("410101", "4600")},
        {"threeByteLcForLongData", false, long300,  // 359 data bytes
         "002a0100" + std::string("000167") + tlvs300},
        {"valueAndChainId", false, withValue, "002a0100" + lc(valueTlvs) + valueTlvs},
    };
}

class EthSign : public TokenFixture, public testing::WithParamInterface<SignCase> {};

TEST_P(EthSign, SendsTheSigningElementsInOneCommand) {
    const Elements& e = GetParam().elements;
    // The last two bytes, 9000, are the status. Only f86c0102 should land in signedTx, replacing
    // the 0xEE placed there beforehand.
    answer({hex("f86c01029000")});
    Bytes signedTx = {0xEE};
    EXPECT_EQ(token->signTX_ETH(GetParam().erc20, e.nonce, e.gasPrice, e.gasLimit, e.to, e.value,
                                e.data, e.path, e.chainId, signedTx),
              VOR_RV_OK);
    // Exactly one command per signing, whatever the size of the data.
    EXPECT_EQ(commandsHex(), std::vector<std::string>{GetParam().command});
    EXPECT_EQ(hexOf(signedTx), "f86c0102");
}

INSTANTIATE_TEST_SUITE_P(Cases, EthSign, testing::ValuesIn(signCases()),
                         [](const auto& info) { return info.param.name; });

class EthCommands : public TokenFixture {};

// Both calls send the same select-by-id command: header 00 a4 04 00, Lc 0x10, the 16-byte id and
// no Le. Only the status differs, with 9000 giving OK and 6a82 a transmit error.
TEST_F(EthCommands, SelectsTheEthAppletById) {
    answer({hex("9000")});
    EXPECT_EQ(token->selectApplet_ETH(), VOR_RV_OK);
    answer({hex("6a82")});
    EXPECT_EQ(token->selectApplet_ETH(), VOR_RV_TRANSMIT_ERROR);
    EXPECT_EQ(commandsHex(), std::vector<std::string>(2,
                                                      "00a4040010f07a35c19e83005342520000455448"
                                                      "01"));
}

struct AddressCase {
    const char* name;
    // Only the low byte reaches the wire, as P2, so lowByteOfTag sends 0x0102 as 02.
    unsigned short tag;
    // Size of the answer body that comes before the 9000 status.
    size_t answerBytes;
    std::string p2;
};

class EthAddress : public TokenFixture, public testing::WithParamInterface<AddressCase> {};

TEST_P(EthAddress, SendsTheTagAndPathAndWritesHex) {
    answer({cat(pattern(GetParam().answerBytes), hex("9000"))});
    std::string address = "old";
    EXPECT_EQ(token->getAddress_ETH(kKeyPath, GetParam().tag, address), VOR_RV_OK);
    // The command is 00 f6 00, then P2 from the tag, Lc 0x10 with the path text, and Le 0x14 = 20.
    EXPECT_EQ(commandsHex(),
              std::vector<std::string>{"00f600" + GetParam().p2 + "10" + hexText(kKeyPath) + "14"});
    // Each body byte is written as hex behind 0x as it stands, so shortAnswer's 19 bytes give 40
    // characters.
    EXPECT_EQ(address, "0x" + hexOf(pattern(GetParam().answerBytes)));
    EXPECT_EQ(address.size(), 2 + 2 * GetParam().answerBytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, EthAddress,
                         testing::Values(AddressCase{"tag0", 0, 20, "00"},
                                         AddressCase{"tag1", 1, 20, "01"},
                                         AddressCase{"myAddress", 2, 20, "02"},
                                         AddressCase{"lowByteOfTag", 0x0102, 20, "02"},
                                         AddressCase{"shortAnswer", 1, 19, "01"}),
                         [](const auto& info) { return info.param.name; });

// Format 0 hex-encodes the whole body, zero bytes included, so 04ab00cd comes back as 0x04ab00cd.
// The command carries P1 = format, Lc 0x12 = 18, and a TLV of tag 08, length 0x10 and the path.
TEST_F(EthCommands, KeyFormatZeroIsHexOfEveryAnswerByte) {
    answer({hex("04ab00cd9000")});
    std::string key = "old";
    EXPECT_EQ(token->getHDNode_ETH(0, kKeyPath, key), VOR_RV_OK);
    EXPECT_EQ(key, "0x04ab00cd");
    EXPECT_EQ(commandsHex(),
              std::vector<std::string>{"00e6000012" + std::string("0810") + hexText(kKeyPath)});
}

TEST_F(EthCommands, KeyFormatOneIsTheTextBeforeTheFirstZeroByte) {
    // The body is xpub, three zero bytes and 0x41. Format 1 keeps only the text before the first
    // zero, so the 0x41 is dropped.
    answer({cat(cat(Bytes{'x', 'p', 'u', 'b'}, Bytes(3, 0)), hex("419000"))});
    std::string key = "old";
    EXPECT_EQ(token->getHDNode_ETH(1, "m/44'/60'/0'", key), VOR_RV_OK);
    EXPECT_EQ(key, "xpub");
    // The 12-character account path gives a TLV length of 0x0c and an Lc of 0x0e.
    EXPECT_EQ(commandsHex(), std::vector<std::string>{"00e600010e080c" + hexText("m/44'/60'/0'")});
}

TEST_F(EthCommands, RefusalsLeaveTheOutputAndSendNothingMore) {
    std::string text = "old";
    // Format 2 is refused before any command goes out.
    EXPECT_EQ(token->getHDNode_ETH(2, kKeyPath, text), VOR_RV_ARGUMENT_BAD);
    EXPECT_TRUE(commandsHex().empty());

    // Three refusing status words, one for each of the next three calls. Each call sends one
    // command, returns a transmit error and leaves its output as it was.
    answer({hex("6985"), hex("6a80"), hex("6f00")});
    EXPECT_EQ(token->getHDNode_ETH(1, kKeyPath, text), VOR_RV_TRANSMIT_ERROR);
    EXPECT_EQ(token->getAddress_ETH(kKeyPath, 0, text), VOR_RV_TRANSMIT_ERROR);
    EXPECT_EQ(text, "old");
    const Elements e;
    Bytes signedTx = {0xEE};
    EXPECT_EQ(token->signTX_ETH(false, e.nonce, e.gasPrice, e.gasLimit, e.to, e.value, e.data,
                                e.path, e.chainId, signedTx),
              VOR_RV_TRANSMIT_ERROR);
    EXPECT_EQ(signedTx, Bytes{0xEE});
    // One command each for the key, address and signing calls; the format-2 call added none.
    EXPECT_EQ(commandsHex().size(), 3u);
}

TEST_F(EthCommands, AnswerLongerThanTheRoomIsRefused) {
    // A 2049-byte body is more than the call takes, and the address text is left as it was.
    answer({cat(pattern(2049), hex("9000"))});
    std::string address = "old";
    EXPECT_EQ(token->getAddress_ETH(kKeyPath, 0, address), VOR_RV_BUFFER_TOO_SMALL);
    EXPECT_EQ(address, "old");
}

// The wire carries at most 0xFFFF bytes a command: 4 header bytes, a three-byte Lc, the data.
TEST_F(EthCommands, DataBeyondOneCommandIsRefusedBeforeAnythingIsSent) {
    // 65528 bytes of data field: 0xFFFF less the 4-byte header and the 3-byte Lc.
    const size_t room = 0xFFFF - 7;
    Elements e;
    Bytes signedTx = {0xEE};
    // The other elements of the worked data take 55 bytes of TLVs; data takes 4 for its header.
    const size_t others = workedTlvs("4100", "").size() / 2;
    // With 55 bytes of other TLVs and a 4-byte data header, this data makes the TLVs 65529 bytes,
    // one over room.
    e.data = pattern(room - others - 4 + 1);
    EXPECT_EQ(token->signTX_ETH(false, e.nonce, e.gasPrice, e.gasLimit, e.to, e.value, e.data,
                                e.path, e.chainId, signedTx),
              VOR_RV_ARGUMENT_BAD);
    // 0x10000 bytes are refused on the C8 instruction as well.
    e.data = pattern(0x10000);
    EXPECT_EQ(token->signTX_ETH(true, e.nonce, e.gasPrice, e.gasLimit, e.to, e.value, e.data,
                                e.path, e.chainId, signedTx),
              VOR_RV_ARGUMENT_BAD);
    std::string text = "old";
    // A path one byte over room is refused for the address command. For the key command, room - 3
    // characters already overflow once the path is wrapped in tag 08 and its length.
    EXPECT_EQ(token->getAddress_ETH(std::string(room + 1, 'm'), 0, text), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(token->getHDNode_ETH(0, std::string(room - 3, 'm'), text), VOR_RV_ARGUMENT_BAD);
    EXPECT_TRUE(commandsHex().empty());
    EXPECT_EQ(signedTx, Bytes{0xEE});

    // Exactly room bytes of TLVs, so the one command sent is 4 + 3 + 65528 = 0xFFFF bytes, which
    // is 2 * 0xFFFF hex characters.
    e.data = pattern(room - others - 4);
    answer({hex("9000")});
    EXPECT_EQ(token->signTX_ETH(false, e.nonce, e.gasPrice, e.gasLimit, e.to, e.value, e.data,
                                e.path, e.chainId, signedTx),
              VOR_RV_OK);
    ASSERT_EQ(commandsHex().size(), 1u);
    EXPECT_EQ(commandsHex()[0].size(), 2u * 0xFFFF);
}

}  // namespace
