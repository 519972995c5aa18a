/*
 * Checks the simulated token card's answers to the commands a device's driver sends, comparing
 * whole hex answers in normal and bootloader mode. The table-driven suites pass each Exchange
 * through the CardTest fixture's send. The standalone tests check what the card keeps between
 * commands: the selected applet, the timeout and virtual-password flags, the PIN counter and the
 * certificate record. Each test gets a new fixture, so state set by one command is seen only by
 * later sends in the same test.
 */
#include "cardfixture.h"

namespace vorsim {
namespace {

const std::string kU2f = "a0000006472f0001";

// Gives the hex of the text's bytes, so expected answers can be written from readable strings;
// "AB" gives "4142".
std::string asciiHex(const std::string& text) { return toHex(Bytes(text.begin(), text.end())); }

// One row of a command table; name only labels a failing row.
struct Exchange {
    const char* name;
    std::string command;
    std::string answer;  // the whole answer, lower case
};

// Each table row runs as its own case on a default-constructed CardTest, so rows never see each
// other's state.
class NormalModeCommands : public CardTest, public testing::WithParamInterface<Exchange> {};

TEST_P(NormalModeCommands, AnswerAsTheDeviceCommandsExpect) {
    // The row name is printed only when the check fails, because parameter indices alone do not
    // show which row broke.
    EXPECT_EQ(send(GetParam().command), GetParam().answer) << GetParam().name;
}

// The rows are independent, so "u2f version unselected" answers 6d00 only because nothing selected
// the applet first. In the u2f select answer, 6f has length 0x10 = 16: tag 84 with four bytes
// takes 6, and tag 4f with the 8-byte AID takes 10. A header of only two bytes is refused for its
// length (6700) before any instruction is looked at.
INSTANTIATE_TEST_SUITE_P(
    Table, NormalModeCommands,
    testing::Values(
        Exchange{"select default", "00a40400", "9000"},
        Exchange{"select default, Le", "00a4040000", "9000"},
        Exchange{"select u2f", "00a4040008" + kU2f,
                 "6f10840401000201"
                 "4f08" +
                     kU2f + "9000"},
        Exchange{"select unknown", "00a4040005a000000001", "6a82"},
        Exchange{"select by other P1", "00a4000008" + kU2f, "6a86"},
        Exchange{"serial", "80cb800005dfff028101", asciiHex("VORIO00000000001") + "9000"},
        Exchange{"label", "80cb800005dfff028104", asciiHex("Quorvix") + "9000"},
        Exchange{"tries left", "80cb800005dfff028102", "059000"},
        Exchange{"try limit", "80cb800005dfff028103", "059000"},
        Exchange{"initialised", "80cb800005dfff028105", "5a9000"},
        Exchange{"applet list", "80cb800005dfff028106", "4f08" + kU2f + "9000"},
        Exchange{"firmware version", "80cb800005dfff028003", "10219000"},
        Exchange{"bluetooth version", "80cb800005dfff028100", "01059000"},
        Exchange{"unknown selector", "80cb800005dfff028107", "6a88"},
        Exchange{"malformed selector", "80cb800004dfff0281", "6a80"},
        Exchange{"bootloader version", "80ca8009", "01029000"},
        Exchange{"u2f version unselected", "80e2800005dfff028001", "6d00"},
        Exchange{"virtual password", "00290000", "9000"},
        Exchange{"cancel virtual password", "00298000", "9000"},
        Exchange{"time-out", "00fb012c", "9000"}, Exchange{"battery", "00d6feed0100", "6a81"},
        Exchange{"unknown instruction", "00ee0000", "6d00"},
        Exchange{"unknown class", "a0a40400", "6e00"}, Exchange{"no header", "00a4", "6700"},
        Exchange{"bootloader-only command", "80d0010006102200000100", "6985"}));

// The record is bf21, then the 81 long-length form with one length byte, then the certificate. It
// therefore matches only certificates of 128 to 255 bytes. cert.size()/2 converts the hex length
// to bytes.
TEST_F(CardTest, CertificateStoreGivesTheWrappedCertificate) {
    const std::string answer = send("80cabf2106a60483021518");
    const std::string cert = toHex(deviceCertificate("VORIO00000000001").encode());
    EXPECT_EQ(answer,
              "bf2181" + toHex(Bytes{static_cast<uint8_t>(cert.size() / 2)}) + cert + "9000");
    EXPECT_EQ(status("80cabf2106a60483021519"), "6a88");  // other key
}

// The u2f version command depends on the current selection: it answers only while the u2f applet
// is selected.
TEST_F(CardTest, U2fVersionAfterSelectingIt) {
    send("00a4040008" + kU2f);
    EXPECT_EQ(send("80e2800005dfff028001"),
              "dfff0780010401000201"
              "9000");
    send("00a40400");  // selecting the default application deselects it
    EXPECT_EQ(status("80e2800005dfff028001"), "6d00");
}

TEST_F(CardTest, StateFollowsTheCommands) {
    send("00fb012c");
    send("00290000");
    // P1 and P2 of 00fb012c together become the stored timeout: 0x012c, which is 300.
    EXPECT_EQ(card.state().timeout, 0x012c);
    EXPECT_TRUE(card.state().virtualPasswordShown);
    send("00298000");
    EXPECT_FALSE(card.state().virtualPasswordShown);
}

// Verify with P2 02. A wrong PIN spends one try and reports the tries left as 63cX, and the
// correct one refills them to pinTryLimit. In this trace the count goes 3, 2, 1, back to 3, then
// 2, 1, 0. At zero even 123456 gets 6985.
TEST_F(CardTest, PinCountsDownThenBlocksAndAGoodPinRestoresTheTries) {
    card.state().pinTriesLeft = 3;
    card.state().pinTryLimit = 3;
    EXPECT_EQ(status("0020020000"), "63c3");            // no data: the counter, no try spent
    EXPECT_EQ(send("0020020006010203040506"), "9000");  // 123456
    EXPECT_EQ(send("0020020006000000000000"), "63c2");
    EXPECT_EQ(send("0020020006000000000000"), "63c1");
    EXPECT_EQ(send("0020020006010203040506"), "9000");
    EXPECT_EQ(card.state().pinTriesLeft, 3);
    EXPECT_EQ(run({"0020020006000000000000", "0020020006000000000000", "0020020006000000000000",
                   "0020020006010203040506"}),
              (std::vector<std::string>{"63c2", "63c1", "63c0", "6985"}));
    // The tries-left selector now reads 00, which confirms the block.
    EXPECT_EQ(send("80cb800005dfff028102"), "009000");
    // Verify with P2 00 is answered 6a86 on this blocked card.
    EXPECT_EQ(send("0020000006010203040506"), "6a86");
}

class BootloaderModeCommands : public CardTest, public testing::WithParamInterface<Exchange> {
protected:
    // This suite uses the same table form as NormalModeCommands, but the card starts from
    // bootloaderState().
    BootloaderModeCommands() : CardTest(bootloaderState()) {}
};

TEST_P(BootloaderModeCommands, AnswerAsTheControllerReadsThem) {
    EXPECT_EQ(send(GetParam().command), GetParam().answer) << GetParam().name;
}

// In bootloader mode, applet select, applet list, PIN and install are refused, while version and
// serial queries answer as in normal mode. The default select answers with a fixed d0 record
// followed by 2000; the scripts tests show the last byte becoming 01 once the firmware is erased.
INSTANTIATE_TEST_SUITE_P(
    Table, BootloaderModeCommands,
    testing::Values(Exchange{"select default", "00a40400",
                             "d0426f6f746c6f61646572"
                             "2000"
                             "9000"},
                    Exchange{"select an applet", "00a4040008" + kU2f, "6a82"},
                    Exchange{"bootloader version", "80ca8009", "01029000"},
                    Exchange{"firmware version", "80cb800005dfff028003", "10219000"},
                    Exchange{"bluetooth version", "80cb800005dfff028100", "01059000"},
                    Exchange{"serial", "80cb800005dfff028101",
                             asciiHex("VORIO00000000001") + "9000"},
                    Exchange{"applet list", "80cb800005dfff028106", "6a88"},
                    Exchange{"pin", "0020020006010203040506", "6d00"},
                    Exchange{"install",
                             "80e6020010"
                             "4f08" +
                                 kU2f + "c70400000010",
                             "6985"}));

// The card reaches bootloader mode by restarting the fixture's card rather than by building it
// from bootloaderState(). The 32 hex digits after the 9310 marker are the 16 ASCII bytes of the
// serial.
TEST_F(CardTest, BootloaderCertificateCarriesTheSerialAfter9310) {
    card.restart(TokenMode::Bootloader);
    const std::string answer = send("80cabf2106a60483021518");
    const size_t at = answer.find("9310");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(answer.substr(at + 4, 32), asciiHex("VORIO00000000001"));
}

}  // namespace
}  // namespace vorsim
