// Device commands beyond the outcome table: answer layouts, argument forms, reopening.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "tokentestsupport.h"

using namespace tokentest;

namespace {

// Checks device commands through TokenFixture in cases the outcome table does not reach: how
// answers are parsed into out-parameters, how arguments are encoded into commands, and what
// happens to the HID handle when a transfer fails, the token is destroyed or it is given an
// existing transport. Answers are queued with answer or responder->push and read back with
// commandsHex. Failing calls are expected to leave their out-parameters at the values the test set
// beforehand.
class Commands : public TokenFixture {};

TEST_F(Commands, AppletVersionOfTheU2fAppletFromItsVersionCommand) {
    // For this AID, the select is followed by a second command. The version is taken from data
    // bytes 6 to 9 of its answer, so a nine-byte answer (u2fCutShort) fails.
    answer({hex("9000"), hex("000102030405a1b2c3d49000")});
    std::string version = "old";
    EXPECT_EQ(token->getAppletVersion("A0000006472F0001", version), VOR_RV_OK);
    EXPECT_EQ(version, "a1b2c3d4");
    EXPECT_EQ(commandsHex(),
              (std::vector<std::string>{"00a4040008a0000006472f0001", "80e2800005dfff028001"}));
}

struct VersionCase {
    const char* name;
    const char* aid;
    std::vector<std::string> answers;
    uint64_t code;
    std::string version;  // "old" when untouched
};

class AppletVersion : public TokenFixture, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(AppletVersion, AnswerLayouts) {
    for (const auto& a : GetParam().answers) responder->push(hex(a));
    std::string version = "old";
    EXPECT_EQ(token->getAppletVersion(GetParam().aid, version), GetParam().code);
    // Every failing layout leaves version as "old".
    EXPECT_EQ(version, GetParam().version);
}

// For other AIDs, the version is the value of tag 84 inside the 6f answer. A different tag, a
// value cut short or a bare status word each give ERROR.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppletVersion,
    ::testing::Values(
        VersionCase{"fci", "a000000001", {"6f0e8404010203049000"}, VOR_RV_OK, "01020304"},
        VersionCase{"noVersionTag", "a000000001", {"6f0e8504010203049000"}, VOR_RV_ERROR, "old"},
        VersionCase{"fciCutShort", "a000000001", {"6f0e840401029000"}, VOR_RV_ERROR, "old"},
        VersionCase{"onlyStatus", "a000000001", {"9000"}, VOR_RV_ERROR, "old"},
        VersionCase{"u2fCutShort",
                    "a0000006472f0001",
                    {"9000", "0001020304050607089000"},
                    VOR_RV_ERROR,
                    "old"},
        VersionCase{"u2fVersionRefused",
                    "a0000006472f0001",
                    {"9000", "6d00"},
                    VOR_RV_TRANSMIT_ERROR,
                    "old"}),
    [](const auto& info) { return info.param.name; });

TEST_F(Commands, AppletVersionArguments) {
    std::string version = "old";
    // An empty AID is refused before anything is sent.
    EXPECT_EQ(token->getAppletVersion("", version), VOR_RV_EMPTY_ARGUMENT);
    EXPECT_TRUE(responder->commands().empty());

    answer({hex("6a82")});
    // A single blank goes out as one data byte 00, with Lc 01.
    EXPECT_EQ(token->getAppletVersion(" ", version), VOR_RV_TRANSMIT_ERROR);
    EXPECT_EQ(commandsHex(), std::vector<std::string>{"00a404000100"});
}

TEST_F(Commands, EnumAppletAppendsEachIdWithABlank) {
    // Two entries tagged 4f, of two and three bytes.
    answer({hex("9000"), hex("4f02a0014f03b0b1b2"
                             "9000")});
    std::string list = "x ";
    EXPECT_EQ(token->enumApplet(list), VOR_RV_OK);
    // Appends to the existing text: each entry's value as lower-case hex, followed by a blank.
    EXPECT_EQ(list, "x a001 b0b1b2 ");
}

TEST_F(Commands, VersionFieldsTakeFourHexCharacters) {
    std::array<unsigned char, 4> field;
    field.fill(0xEE);
    answer({hex("129000")});
    // One data byte 0x12 becomes the characters '1' and '2', and the rest is zero-filled.
    ASSERT_EQ(token->getBleVersion(field.data()), VOR_RV_OK);
    EXPECT_EQ(field, (std::array<unsigned char, 4>{'1', '2', 0, 0}));
    answer({hex("a1b2c39000")});
    // From three data bytes, only the first four hex characters fit.
    ASSERT_EQ(token->getFwVersion(field.data()), VOR_RV_OK);
    EXPECT_EQ(field, (std::array<unsigned char, 4>{'a', '1', 'b', '2'}));
}

TEST_F(Commands, SerialNumberAndLabelArePaddedAndCut) {
    std::array<unsigned char, 24> sn;
    sn.fill(0xEE);
    answer({cat(Bytes{0x93, 0x10}, hex("9000"))});
    // Two data bytes are copied and the remaining 22 bytes are zeroed.
    ASSERT_EQ(token->getSN(sn.data()), VOR_RV_OK);
    std::array<unsigned char, 24> expectedSn{};
    expectedSn[0] = 0x93;
    expectedSn[1] = 0x10;
    EXPECT_EQ(sn, expectedSn);

    std::array<unsigned char, 32> label;
    answer({cat(Bytes(40, 'L'), hex("9000"))});
    // 40 label bytes are cut to the 32-byte field.
    ASSERT_EQ(token->getLabel(label.data()), VOR_RV_OK);
    std::array<unsigned char, 32> expectedLabel;
    expectedLabel.fill('L');
    EXPECT_EQ(label, expectedLabel);
}

TEST_F(Commands, CertificateSkipsItsFourLeadingBytes) {
    std::string cert = "old";
    answer(
        {hex("bf210000"
             "308201"
             "9000")});
    // The first four answer bytes are dropped and the rest is returned as hex.
    ASSERT_EQ(token->getDeviceCert(cert), VOR_RV_OK);
    EXPECT_EQ(cert, "308201");
    answer(
        {hex("bf2100"
             "9000")});
    // Three data bytes are fewer than the four that are skipped, so this gives ERROR and keeps the
    // previous text.
    EXPECT_EQ(token->getDeviceCert(cert), VOR_RV_ERROR);
    EXPECT_EQ(cert, "308201");
    answer(
        {hex("bf210000"
             "9000")});
    // Exactly four bytes gives OK with an empty certificate.
    ASSERT_EQ(token->getDeviceCert(cert), VOR_RV_OK);
    EXPECT_EQ(cert, "");
}

TEST_F(Commands, InitialisationMarkIgnoresTheStatusWord) {
    answer({hex("5a6a82"), hex("5b9000")});
    // The first answer's data 5a decides even though its status is 6a82, and 5b with 9000 gives
    // false.
    EXPECT_TRUE(token->isInitialize());
    EXPECT_FALSE(token->isInitialize());
}

TEST_F(Commands, PinDigitsAndStatusWords) {
    unsigned long retry = 7;
    answer({hex("9000"), hex("6983"), hex("63c0")});
    // An empty PIN sends no Lc and no data.
    EXPECT_EQ(token->verifyPIN("", retry), VOR_RV_OK);
    // Each character goes out as one byte holding its digit value ("09" becomes 00 09). Status
    // 6983 gives TRANSMIT_ERROR and leaves retry at 7.
    EXPECT_EQ(token->verifyPIN("09", retry), VOR_RV_TRANSMIT_ERROR);
    EXPECT_EQ(retry, 7u);
    // Status 63c0 gives PIN_WRONG and sets retry to 0.
    EXPECT_EQ(token->verifyPIN("1", retry), VOR_RV_PIN_WRONG);
    EXPECT_EQ(retry, 0u);
    EXPECT_EQ(commandsHex(), (std::vector<std::string>{"00200200",
                                                       "002002000200"
                                                       "09",
                                                       "002002000101"}));
}

TEST_F(Commands, RawApduPassesTheWholeAnswer) {
    answer({hex("6e00"), cat(pattern(1500), hex("9000"))});
    std::string response = "old";
    // A non-9000 status is still OK, and the raw answer is returned as hex.
    ASSERT_EQ(token->sendOneApdu("00A4040000", response), VOR_RV_OK);
    EXPECT_EQ(response, "6e00");
    // The trailing newline is not sent, and the upper-case text is recorded in lower case.
    ASSERT_EQ(token->sendOneApdu("80ca800900\n", response), VOR_RV_OK);
    EXPECT_EQ(response, hexOf(cat(pattern(1500), hex("9000"))));
    EXPECT_EQ(commandsHex(), (std::vector<std::string>{"00a4040000", "80ca800900"}));
}

TEST_F(Commands, RawApduRefusesBadTextAndSendsNothing) {
    // Odd length, a letter O, empty text and a blank are all refused.
    for (const char* text : {"00a404000", "00a4O400", "", "00 a4"}) {
        std::string response = "old";
        EXPECT_EQ(token->sendOneApdu(text, response), VOR_RV_ARGUMENT_BAD) << text;
        EXPECT_EQ(response, "old");
    }
    EXPECT_TRUE(responder->commands().empty());
    // Nothing reaches the device, not even the initial report, so the text is checked before the
    // device is touched.
    EXPECT_TRUE(bus.reportsWritten(kPath).empty());  // not even the INIT
}

TEST_F(Commands, AnswerWithoutAStatusWordIsATransferFailure) {
    // A one-byte answer has no room for a two-byte status word.
    answer({hex("90"), hex("90")});
    unsigned short sw = 0x1234;
    const vor::APDU select(0x00, 0xA4, 0x04, 0x00, 0, nullptr, 0);
    EXPECT_EQ(token->_sendApdu(&select, sw, nullptr, nullptr, 1000), VOR_RV_TRANSMIT_ERROR);
    // sw keeps its old value when the transfer fails.
    EXPECT_EQ(sw, 0x1234);
    std::string response = "old";
    EXPECT_EQ(token->sendOneApdu("00a40400", response), VOR_RV_TRANSMIT_ERROR);
    EXPECT_EQ(response, "old");
}

TEST_F(Commands, SendApduOutParameters) {
    const vor::APDU select(0x00, 0xA4, 0x04, 0x00, 0, nullptr, 0);
    unsigned short sw = 0;
    std::array<unsigned char, 4> out{};
    size_t len = 3;
    answer({hex("0102039000")});
    // len is the buffer capacity on input and the data length on output. Three data bytes fit a
    // capacity of 3, so the fourth byte stays 0.
    ASSERT_EQ(token->_sendApdu(&select, sw, out.data(), &len, 1000), VOR_RV_OK);
    EXPECT_EQ(len, 3u);
    EXPECT_EQ(sw, 0x9000);
    EXPECT_EQ(out, (std::array<unsigned char, 4>{1, 2, 3, 0}));

    sw = 0;
    len = 2;
    answer({hex("0102036a82")});
    // With capacity 2, len is set to the needed 3, and sw is left as it was.
    EXPECT_EQ(token->_sendApdu(&select, sw, out.data(), &len, 1000), VOR_RV_BUFFER_TOO_SMALL);
    EXPECT_EQ(len, 3u);
    EXPECT_EQ(sw, 0);

    len = 0;
    answer({hex("01026a82")});
    // With a null buffer, the data length is still reported. The status 6a82 is returned without
    // being judged as an error here.
    ASSERT_EQ(token->_sendApdu(&select, sw, nullptr, &len, 1000), VOR_RV_OK);
    EXPECT_EQ(len, 2u);
    EXPECT_EQ(sw, 0x6a82);
}

TEST(CommandsWithoutConnect, FailAsTransferErrors) {
    vor::VorlaneSBRImpl never("sim-hid/never");
    // A token that never connected reports every command as a transfer failure.
    EXPECT_EQ(never.showVirtualPwd(), VOR_RV_TRANSMIT_ERROR);
    EXPECT_FALSE(never.isBootLoader());
}

TEST_F(Commands, ReopenTheStoredPathAfterATransferFailure) {
    vorsim::FaultPlan plan;
    plan.readTimeoutAfter = 1;
    bus.setFaults(usbId, plan);
    answer({hex("9000"), hex("9000")});
    // After a read timeout, the handle is closed, so no handle stays open.
    EXPECT_EQ(token->showVirtualPwd(), VOR_RV_TRANSMIT_ERROR);
    EXPECT_EQ(bus.openHandles(kPath), 0);
    bus.setFaults(usbId, vorsim::FaultPlan{});
    // The next command reopens the stored path, leaving exactly one handle open.
    EXPECT_EQ(token->showVirtualPwd(), VOR_RV_OK);
    EXPECT_EQ(bus.openHandles(kPath), 1);
}

TEST_F(Commands, DestroyingTheObjectClosesItsHandle) {
    EXPECT_EQ(bus.openHandles(kPath), 1);
    // Destroying the token closes its handle.
    token.reset();
    EXPECT_EQ(bus.openHandles(kPath), 0);
}

TEST_F(Commands, TakesOverAGivenTransport) {
    auto* transport = new vor::VorlaneHidDevice();
    ASSERT_EQ(transport->connect(kPath), VOR_RV_OK);
    vor::VorlaneSBRImpl adopted(transport);
    // The path is empty because the token was built from a transport, not a path, yet commands
    // still go through that transport.
    EXPECT_EQ(adopted.getPath(), "");
    answer({hex("9000")});
    EXPECT_EQ(adopted.showVirtualPwd(), VOR_RV_OK);
}

}  // namespace
