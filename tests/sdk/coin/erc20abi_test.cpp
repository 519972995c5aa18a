/*
 * Checks ERC-20 transfer call data from ERC20Abi::serialize: the selector a9059cbb, then the
 * recipient and the amount, each left-padded with zeros to a 32-byte word, for 68 bytes in all. An
 * argument longer than 32 bytes gives empty data and clears the flag. Also checks that the payload
 * stream writes raw bytes and fixed arrays as they are, but pads byte vectors to words.
 */
#include "erc20abi.h"

#include <gtest/gtest.h>

#include "byteconverter.h"
#include "ethereumcontractpayloadstream.h"
#include "uchar_vector.h"

using bitcoin::util::uchar_vector;
using Bytes = std::vector<unsigned char>;
using vor::eth::ERC20Abi;

TEST(ERC20Abi, TransferCallData) {
    const Bytes to(20, 0x35);
    // 24 zero digits (12 bytes) plus the 40 digits of the 20-byte address make one 64-digit word.
    const std::string word = std::string(24, '0') + uchar_vector(to).getHex();
    EXPECT_EQ(uchar_vector(ERC20Abi::serialize(to, {0x01})).getHex(),
              "a9059cbb" + word + std::string(62, '0') + "01");
    EXPECT_EQ(ERC20Abi::serialize(to, {0x01}).size(), 68u);
    // No amount bytes (the amount 0) give a word of zeros; a full word is written as it is.
    EXPECT_EQ(uchar_vector(ERC20Abi::serialize(to, {})).getHex(),
              "a9059cbb" + word + std::string(64, '0'));
    const Bytes full(32, 0xab);
    bool valid = false;
    const std::string fullWord = uchar_vector(full).getHex();
    EXPECT_EQ(uchar_vector(ERC20Abi::serialize(full, full, &valid)).getHex(),
              "a9059cbb" + fullWord + fullWord);
    EXPECT_TRUE(valid);
}

TEST(ERC20Abi, ArgumentsLongerThanAWordAreRefused) {
    bool valid = true;
    EXPECT_TRUE(ERC20Abi::serialize(Bytes(33, 1), {0x01}, &valid).empty());
    EXPECT_FALSE(valid);
    valid = true;
    EXPECT_TRUE(ERC20Abi::serialize(Bytes(20, 1), Bytes(33, 1), &valid).empty());
    EXPECT_FALSE(valid);
    // The stream on its own also drops a 33-byte vector instead of writing it.
    vor::eth::EthereumContractPayloadStream stream;
    stream << Bytes(33, 1);
    EXPECT_TRUE(stream.get_data().empty());
}

TEST(ERC20Abi, FromRecipientTextAndDecimalAmount) {
    const Bytes to = ByteConverter::stringToBytes("0x3535353535353535353535353535353535353535");
    const Bytes value =
        ByteConverter::stringToBytes(ByteConverter::DecStringToHexString("1000000000000000000"));
    // 10^18 is 0x0DE0B6B3A7640000, eight bytes, so 48 zero digits pad it to a word.
    EXPECT_EQ("0x" + uchar_vector(ERC20Abi::serialize(to, value)).getHex(),
              "0xa9059cbb" + std::string(24, '0') + "3535353535353535353535353535353535353535" +
                  std::string(48, '0') + "0de0b6b3a7640000");
}

TEST(EthereumContractPayloadStream, WritesInOrder) {
    vor::eth::EthereumContractPayloadStream stream;
    const unsigned char raw[] = {0x01, 0x02};
    stream.write_data(raw, sizeof raw);
    // The 4-byte array goes in unpadded while the one-byte vector fills a whole word: 2 + 4 + 32 =
    // 38 bytes.
    stream << std::array<unsigned char, 4>{0xa9, 0x05, 0x9c, 0xbb} << Bytes{0x07};
    const Bytes data = stream.get_data();
    ASSERT_EQ(data.size(), 2u + 4u + 32u);
    EXPECT_EQ(uchar_vector(data).getHex(), "0102a9059cbb" + std::string(62, '0') + "07");
}
