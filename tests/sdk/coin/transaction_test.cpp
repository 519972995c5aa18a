/*
 * Tests the Bitcoin and Bitcoin Cash output-script builders and the unsigned-transaction
 * serializer against hex assembled by hand. Helpers in the anonymous namespace build input and
 * output records, encode addresses with the Base58Check, bech32 and cashaddr encoders, and piece
 * together an expected legacy transaction. The tests compare the library's bytes with those
 * strings or with rows read through readVectors. Refusal cases pre-fill the result with one 0xEE
 * byte and check that a failed call returns an error and leaves that byte alone, so nothing is
 * appended partway.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "../formats/vectorfile.h"
#include "bchtransaction.h"
#include "btctransaction.h"
#include "formats/base58.h"
#include "formats/bech32.h"
#include "formats/cashaddr.h"

using bitcoin::util::uchar_vector;
using Bytes = std::vector<unsigned char>;

namespace {

// Previous transaction id as 64 hex digits. legacyTransaction reverses its bytes, so in the
// serialized outpoint it appears in reverse byte order.
const char kPrevTx[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
// A 20-byte hash as 40 hex digits. The expected P2PKH (76a914…88ac) and P2SH (a914…87) scripts
// embed it unchanged.
const char kHash160[] = "62e907b15cbf27d5425399ebf6f0fb50ebb88f18";
const char kAddress[] = "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa";  // version 00, kHash160

// The record is value-initialized, so every field not set here is zero. The amount is fixed at
// 5000 for every input built this way.
INPUT_BTC input(const char* prevTx, VOR_UINT16 index) {
    INPUT_BTC in{};
    in.prevTxHash = prevTx;
    in.prevOutIndex = index;
    in.amount = 5000;
    return in;
}

// Sets only the type, address and amount of a payment output, leaving everything else zero.
OUTPUT_BTC payment(const char* address, VOR_UINT64 amount) {
    OUTPUT_BTC out{};
    out.type = VOR_BTC_OUTPUT_PAYMENT;
    out.payment.address = address;
    out.payment.amount = amount;
    return out;
}

// At most 46 bytes are copied into the record's buffer, but dataLength keeps the full size. Longer
// data therefore leaves a length larger than the copied bytes.
OUTPUT_BTC nullData(const Bytes& data, VOR_UINT64 amount = 0) {
    OUTPUT_BTC out{};
    out.type = VOR_BTC_OUTPUT_NULL_DATA;
    out.nullData.amount = amount;
    out.nullData.dataLength = static_cast<VOR_UINT16>(data.size());
    std::memcpy(out.nullData.data, data.data(), std::min<size_t>(data.size(), 46));
    return out;
}

// Returns the script as hex, or the word "refused" on any non-OK result, so each address can be
// checked with a single string comparison.
std::string btcScript(const std::string& address) {
    uchar_vector script;
    return vor::btc::buildScriptPubFromAddress(address, script) == VOR_RV_OK ? script.getHex()
                                                                             : "refused";
}

// Same as btcScript, but through the Bitcoin Cash builder.
std::string bchScript(const std::string& address) {
    uchar_vector script;
    return vor::bch::buildScriptPubFromAddress(address, script) == VOR_RV_OK ? script.getHex()
                                                                             : "refused";
}

// Base58Check text of a version byte and a payload.
std::string base58Address(unsigned char version, const Bytes& payload) {
    // The version byte goes in front of the payload, and EncodeBase58Check then adds the checksum.
    // For example, version 0x00 with a 20-byte hash encodes 21 bytes.
    Bytes bytes{version};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return base58::EncodeBase58Check(bytes);
}

// Regroups 8-bit bytes into 5-bit values. The true argument pads the last group with zero bits.
// For example, 20 bytes is 160 bits, which gives exactly 32 values. 32 bytes is 256 bits, which
// gives 52 values with 4 padding bits.
std::vector<unsigned char> toFiveBits(const Bytes& bytes) {
    std::vector<unsigned char> values;
    vor::detail::convertbits<8, 5, true>(values, bytes);
    return values;
}

// The witness version is pushed as one raw 5-bit value ahead of the converted program and is not
// converted itself. The checksum is plain bech32.
std::string segwitAddress(const std::string& hrp, unsigned char version, const Bytes& program) {
    std::vector<unsigned char> values{version};
    const auto data = toFiveBits(program);
    values.insert(values.end(), data.begin(), data.end());
    return bech32::encode(hrp, values);
}

// The payload must already begin with its version byte (see withVersion), because cashaddr checks
// that byte together with the hash.
std::string cashAddress(const Bytes& payload) {
    return cashaddr::Encode("bitcoincash", toFiveBits(payload));
}

// In the tests below, cashaddr version byte 0x00 yields a key-hash script and 0x08 yields a
// script-hash script.
Bytes withVersion(unsigned char version, const Bytes& hash) {
    Bytes payload{version};
    payload.insert(payload.end(), hash.begin(), hash.end());
    return payload;
}

// The legacy one-input, one-output transaction, pieced together field by field.
std::string legacyTransaction(bool segwit, const std::string& lockTime) {
    // The hex constructor followed by reverse puts the id in the byte order the outpoint carries.
    uchar_vector id{std::string(kPrevTx)};
    id.reverse();
    // The fields in order are: version 1 in little-endian, the optional 0001 marker and flag,
    // input count 1, the outpoint hash, index 1 as 01000000, an empty script (00), sequence
    // ffffffff, output count 1, and 1000 as e803000000000000. Then come the script length 0x19
    // (25), the P2PKH script, one 00 witness byte when segwit, and the lock time.
    return std::string("01000000") + (segwit ? "0001" : "") + "01" + id.getHex() + "01000000" +
           "00" + "ffffffff" + "01" + "e803000000000000" + "19" + "76a914" + kHash160 + "88ac" +
           (segwit ? "00" : "") + lockTime;
}

}  // namespace

// Each row holds a coin, an address and the expected script hex. Only "btc" in column 0 selects
// the Bitcoin builder; any other value uses the Cash builder.
TEST(OutputScript, KnownAddressScriptPairs) {
    for (const auto& row : readVectors("output_scripts.txt")) {
        EXPECT_EQ(row[0] == "btc" ? btcScript(row[1]) : bchScript(row[1]), row[2]) << row[1];
    }
}

// Every valid segwit vector is tried, but only a case-insensitive "bc1q" prefix counts as payable,
// meaning a main-network address with witness version 0. Every other row must come back "refused".
TEST(OutputScript, OnlyMainNetworkVersionZeroSegwitAddressesArePayable) {
    for (const auto& row : readVectors("segwit_addresses_valid.txt")) {
        std::string lower = row[0];
        // bech32 allows an all-upper-case address, so the prefix test works on a lower-case copy.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // rfind starting at position 0 matches only at the start, so this acts as a prefix test.
        const bool payable = lower.rfind("bc1q", 0) == 0;
        EXPECT_EQ(btcScript(row[0]), payable ? row[1] : "refused") << row[0];
    }
}

// Collects every text the Bitcoin builder must reject: invalid vectors, bech32m vectors, and
// hand-made near misses.
TEST(OutputScript, RefusalsAppendNothing) {
    std::vector<std::string> refused;
    for (const auto& row : readVectors("segwit_addresses_invalid.txt")) refused.push_back(row[0]);
    for (const auto& row : readVectors("bech32m_valid.txt")) refused.push_back(row[0]);
    const Bytes hash = uchar_vector(std::string(kHash160));
    const Bytes program32(32, 0x42);
    refused.insert(refused.end(),
                   {
                       "",
                       "not an address",
                       base58Address(0x6f, hash),  // test network key hash
                       base58Address(0x00, Bytes(hash.begin(), hash.end() - 1)),  // 19-byte hash
                       base58Address(0x05, withVersion(0x01, hash)),              // 21-byte hash
                       base58::EncodeBase58Check(Bytes{}),                        // no version byte
                       segwitAddress("tb", 0, hash),
                       segwitAddress("bc", 1, program32),  // checksummed as bech32, version 1
                       segwitAddress("bc", 0, Bytes(19, 0x42)),
                       bech32::encode("bc", {}),
                   });
    // The script is pre-filled with 0xEE. A refusal must return VOR_RV_ERROR and leave that single
    // byte unchanged, which shows the builder writes only after it has accepted the address.
    for (const std::string& address : refused) {
        uchar_vector script(Bytes{0xEE});
        EXPECT_EQ(vor::btc::buildScriptPubFromAddress(address, script), VOR_RV_ERROR) << address;
        EXPECT_EQ(script, uchar_vector(Bytes{0xEE})) << address;
    }
}

// The serializer's table is shared by the coins; which coin may pay which part is decided before.
TEST(OutputScript, LitecoinWitnessAddressesHaveTheSameScripts) {
    // The "ltc" human-readable part goes through the same builder and must give the witness
    // scripts 0014 plus the 20-byte hash and 0020 plus the 32-byte program.
    const Bytes hash = uchar_vector(std::string(kHash160));
    const Bytes program32(32, 0x42);
    EXPECT_EQ(btcScript(segwitAddress("ltc", 0, hash)), std::string("0014") + kHash160);
    EXPECT_EQ(btcScript(segwitAddress("ltc", 0, program32)),
              "0020" + uchar_vector(program32).getHex());
}

// Versions 0x00 and 0x30 both give P2PKH, and 0x05 and 0x32 both give P2SH. 0x6f is refused.
TEST(OutputScript, Base58VersionBytes) {
    const Bytes hash = uchar_vector(std::string(kHash160));
    const std::string p2pkh = std::string("76a914") + kHash160 + "88ac";
    const std::string p2sh = std::string("a914") + kHash160 + "87";
    EXPECT_EQ(btcScript(base58Address(0x00, hash)), p2pkh);
    EXPECT_EQ(btcScript(base58Address(0x30, hash)), p2pkh);
    EXPECT_EQ(btcScript(base58Address(0x05, hash)), p2sh);
    EXPECT_EQ(btcScript(base58Address(0x32, hash)), p2sh);
    EXPECT_EQ(btcScript(base58Address(0x6f, hash)), "refused");
}

TEST(OutputScript, Bech32ProgramsNeedValidPadding) {
    const Bytes program32(32, 0x42);
    const std::string good = segwitAddress("bc", 0, program32);
    EXPECT_EQ(btcScript(good), "0020" + uchar_vector(program32).getHex());
    // A 32-byte program carries four padding bits; set one.
    auto decoded = bech32::decode(good);
    decoded.second.back() |= 0x01;
    EXPECT_EQ(btcScript(bech32::encode("bc", decoded.second)), "refused");
    // One value more than a 20-byte program needs: five bits left over.
    std::vector<unsigned char> values{0};
    const auto data = toFiveBits(Bytes(20, 0x42));
    values.insert(values.end(), data.begin(), data.end());
    values.push_back(0);
    EXPECT_EQ(btcScript(bech32::encode("bc", values)), "refused");
}

// cashaddr version byte 0x00 maps to P2PKH and 0x08 maps to P2SH, both with the same 20-byte hash.
TEST(OutputScript, CashaddrVersionsAndLengths) {
    const Bytes hash = uchar_vector(std::string(kHash160));
    EXPECT_EQ(bchScript(cashAddress(withVersion(0x00, hash))),
              std::string("76a914") + kHash160 + "88ac");
    EXPECT_EQ(bchScript(cashAddress(withVersion(0x08, hash))),
              std::string("a914") + kHash160 + "87");
    // These cover versions other than 0x00 and 0x08, hash lengths of 19 and 24 bytes, an empty
    // payload, a missing prefix, and a Base58 address.
    const std::string refused[] = {
        cashAddress(withVersion(0x01, Bytes(24, 0x42))),
        cashAddress(withVersion(0x0b, Bytes(32, 0x42))),
        cashAddress(withVersion(0x00, Bytes(24, 0x42))),  // version 00 with more than 160 bits
        cashAddress(withVersion(0x08, Bytes(19, 0x42))),
        cashaddr::Encode("bitcoincash", {}),
        cashaddr::Encode("bitcoincash", {0, 0, 0}),    // 15 bits: padding a whole value
        "qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a",  // no prefix
        kAddress,
    };
    // Same as the Bitcoin refusals: the result is an error and the pre-filled 0xEE byte survives.
    for (const std::string& address : refused) {
        uchar_vector script(Bytes{0xEE});
        EXPECT_EQ(vor::bch::buildScriptPubFromAddress(address, script), VOR_RV_ERROR) << address;
        EXPECT_EQ(script, uchar_vector(Bytes{0xEE})) << address;
    }
    // Any prefix whose checksum verifies is accepted.
    EXPECT_EQ(bchScript(cashaddr::Encode("anyprefix", toFiveBits(withVersion(0x00, hash)))),
              std::string("76a914") + kHash160 + "88ac");
}

// One input at index 1 and one 1000 payment. The lock time 0x01020304 is written little-endian as
// 04030201.
TEST(UnsignedTransaction, LegacySegwitAndCashForms) {
    const std::vector<INPUT_BTC> inputs{input(kPrevTx, 1)};
    const std::vector<OUTPUT_BTC> outputs{payment(kAddress, 1000)};
    uchar_vector tx;
    ASSERT_EQ(vor::btc::serializeUnsignedTX(VOR_BTC_TRANS_LEGACY, inputs, outputs, 0x01020304, tx),
              VOR_RV_OK);
    EXPECT_EQ(tx.getHex(), legacyTransaction(false, "04030201"));
    ASSERT_EQ(vor::btc::serializeUnsignedTX(VOR_BTC_TRANS_SEGWIT, inputs, outputs, 0, tx),
              VOR_RV_OK);
    EXPECT_EQ(tx.getHex(), legacyTransaction(true, "00000000"));
    // A cashaddr over the same hash yields the same P2PKH script. Even when given
    // VOR_BTC_TRANS_SEGWIT, the Cash serializer emits the form without the marker and witness, so
    // the whole transaction equals the legacy one.
    const std::string cashAddr =
        cashAddress(withVersion(0x00, uchar_vector(std::string(kHash160))));
    const std::vector<OUTPUT_BTC> cashOutputs{payment(cashAddr.c_str(), 1000)};
    ASSERT_EQ(vor::bch::serializeUnsignedTX(VOR_BTC_TRANS_SEGWIT, inputs, cashOutputs, 0, tx),
              VOR_RV_OK);
    EXPECT_EQ(tx.getHex(), legacyTransaction(false, "00000000"));
}

TEST(UnsignedTransaction, CountsAndTheSingleWitnessPlaceholder) {
    uchar_vector tx;
    // With no inputs and no outputs, the result is the version, two zero counts and the lock time.
    ASSERT_EQ(vor::btc::serializeUnsignedTX(VOR_BTC_TRANS_LEGACY, {}, {}, 0, tx), VOR_RV_OK);
    EXPECT_EQ(tx.getHex(),
              "01000000"
              "00"
              "00"
              "00000000");

    // Each input serializes to 41 bytes: a 32-byte hash, a 4-byte index, a 1-byte empty script
    // length and a 4-byte sequence.
    const std::vector<INPUT_BTC> three(3, input(kPrevTx, 0));
    ASSERT_EQ(vor::btc::serializeUnsignedTX(VOR_BTC_TRANS_SEGWIT, three, {}, 0xffffffff, tx),
              VOR_RV_OK);
    // 4 + 2 + 1 + 123 + 1 + 1 + 4 = 136 bytes. Three inputs share a single 00 witness byte rather
    // than one each.
    ASSERT_EQ(tx.size(), 4u + 2u + 1u + 3u * 41u + 1u + 1u + 4u);
    // The last six bytes are the 00 output count, the single 00 witness byte and the lock time
    // ffffffff.
    EXPECT_EQ(uchar_vector(Bytes(tx.end() - 6, tx.end())).getHex(), "0000ffffffff");

    // 253 is the first count that needs a compact size beyond one byte: fd followed by 253 as
    // 16-bit little-endian, giving fdfd00.
    const std::vector<INPUT_BTC> many(253, input(kPrevTx, 0));
    ASSERT_EQ(vor::btc::serializeUnsignedTX(VOR_BTC_TRANS_LEGACY, many, {}, 0, tx), VOR_RV_OK);
    EXPECT_EQ(uchar_vector(Bytes(tx.begin() + 4, tx.begin() + 7)).getHex(), "fdfd00");
    // 4 + 3 + 10373 + 1 + 4 = 10385 bytes. There is no marker and no witness byte in the legacy
    // form.
    EXPECT_EQ(tx.size(), 4u + 3u + 253u * 41u + 1u + 4u);
}

// The expected output is an 8-byte zero amount, script length 0x16 (22), OP_RETURN 6a, and a push
// of 0x14 (20) followed by the data.
TEST(UnsignedTransaction, NullDataOutputs) {
    const Bytes data(20, 0x33);
    const std::string expected =
        "0000000000000000"
        "16"
        "6a14" +
        uchar_vector(data).getHex();
    // Both serializers are called through the same function-pointer type and must give identical
    // null-data bytes.
    for (auto serialize : {&vor::btc::serializeUnsignedTX, &vor::bch::serializeUnsignedTX}) {
        uchar_vector tx;
        ASSERT_EQ(serialize(VOR_BTC_TRANS_LEGACY, {}, {nullData(data)}, 0, tx), VOR_RV_OK);
        EXPECT_EQ(tx.getHex(),
                  "01000000"
                  "00"
                  "01" +
                      expected + "00000000");
    }
    // 46 bytes is the most the record's buffer holds. 46 is below 76, so a one-byte push length
    // still applies.
    uchar_vector tx;
    ASSERT_EQ(
        vor::btc::serializeUnsignedTX(VOR_BTC_TRANS_LEGACY, {}, {nullData(Bytes(46, 0x01))}, 0, tx),
        VOR_RV_OK);
    // The index skips the version, the input count, the output count and the 8-byte amount to land
    // on the script length.
    EXPECT_EQ(tx[4 + 1 + 1 + 8], 48);  // script length: 6A, 2E, 46 bytes
    // Two bytes further on, past the script length and 6a, is the push length.
    EXPECT_EQ(tx[4 + 1 + 1 + 8 + 2], 46);
}

// Each row holds a decimal amount and the expected null-data script hex, as it follows the 0x16
// length byte.
TEST(UnsignedTransaction, OmniSimpleSendOutputs) {
    for (const auto& row : readVectors("omni_simple_send.txt")) {
        const unsigned long long amount = std::stoull(row[0]);
        // The payload as the USDT builder writes it: marker, version, type, property, amount.
        uchar_vector payload(std::string("6f6d6e69000000000000001f"));
        // Shifts from 56 down to 0 write the 8-byte amount big-endian, most significant byte
        // first.
        for (int shift = 56; shift >= 0; shift -= 8) {
            payload << static_cast<unsigned char>(amount >> shift);
        }
        // The null-data output comes first, then a 546 payment, so the search below finds them
        // back to back.
        const std::vector<OUTPUT_BTC> outputs{nullData(payload), payment(kAddress, 546)};
        uchar_vector tx;
        ASSERT_EQ(vor::btc::serializeUnsignedTX(VOR_BTC_TRANS_LEGACY, {input(kPrevTx, 0)}, outputs,
                                                0, tx),
                  VOR_RV_OK);
        const std::string hex = tx.getHex();
        // The search string is a zero amount, length 0x16, the vector's script, then 546 as
        // 2202000000000000 and the start of a 25-byte P2PKH script.
        EXPECT_NE(hex.find("0000000000000000"
                           "16" +
                           row[1] +
                           "2202000000000000"
                           "19"
                           "76a914"),
                  std::string::npos)
            << hex;
    }
}

TEST(UnsignedTransaction, UnusableRecordsFailAndLeaveTheResultAlone) {
    // The length claims 47 bytes while the buffer holds only the 46 that were copied.
    OUTPUT_BTC tooLong = nullData(Bytes(46, 0x01));
    tooLong.nullData.dataLength = 47;
    OUTPUT_BTC otherType = payment(kAddress, 1);
    // A type given as the number 2 rather than either constant the helpers use.
    otherType.type = static_cast<VOR_BTC_OUTPUT_TYPE>(2);
    // The first set pairs a good payment with one the builder refuses, so one bad output fails the
    // whole call.
    const std::vector<std::vector<OUTPUT_BTC>> outputSets = {
        {payment(kAddress, 1), payment("bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t5", 1)},
        {tooLong},
        {otherType},
        {payment(nullptr, 1)},
    };
    // Each set goes through the Bitcoin serializer in segwit form and the Cash serializer in
    // legacy form. Both must fail and keep the 0xEE byte.
    for (const auto& outputs : outputSets) {
        uchar_vector tx(Bytes{0xEE});
        EXPECT_EQ(vor::btc::serializeUnsignedTX(VOR_BTC_TRANS_SEGWIT, {input(kPrevTx, 0)}, outputs,
                                                0, tx),
                  VOR_RV_ERROR);
        EXPECT_EQ(tx, uchar_vector(Bytes{0xEE}));
        EXPECT_EQ(vor::bch::serializeUnsignedTX(VOR_BTC_TRANS_LEGACY, {input(kPrevTx, 0)}, outputs,
                                                0, tx),
                  VOR_RV_ERROR);
        EXPECT_EQ(tx, uchar_vector(Bytes{0xEE}));
    }
    uchar_vector tx(Bytes{0xEE});
    // A null previous-transaction text also fails, and the result stays as it was.
    EXPECT_EQ(vor::btc::serializeUnsignedTX(VOR_BTC_TRANS_LEGACY, {input(nullptr, 0)}, {}, 0, tx),
              VOR_RV_ERROR);
    EXPECT_EQ(tx, uchar_vector(Bytes{0xEE}));
}
