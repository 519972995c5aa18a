/*
 * Checks how the token proves it is genuine. The controller first sends the update server's
 * certificate, then a mutual-authenticate command with a fresh public point, and the card answers
 * with a 16-byte receipt that verifyReceipt checks against the device certificate. ReceiptTest
 * builds both commands and cuts out the receipt. CounterfeitReceipt drives a TokenCard directly
 * with another key and expects the verifier to refuse it. The certificate must come before the
 * authenticate, and one certificate serves only one authenticate attempt.
 */
#include "cardfixture.h"
#include "receipt.h"

namespace vorsim {
namespace {

// What the controller sends, built as it builds it.
std::string certificateCommand(const Bytes& cert, bool bootloader) {
    // P2 is 20 for bootloader mode and 10 for normal mode; the card refuses the other mode's P2
    // with 6a86. Lc is the certificate length cut to one byte.
    return std::string("802a18") + (bootloader ? "20" : "10") + toHex(Bytes{uint8_t(cert.size())}) +
           toHex(cert);
}
std::string authenticateCommand(const Bytes& key) {
    const Bytes data = receiptapdu::mutualAuthenticateData(key);
    // The data comes from the same receiptapdu builder the program uses, so the test and the
    // program agree on its layout.
    return "80821815" + toHex(Bytes{uint8_t(data.size())}) + toHex(data);
}

// One controller session: a freshly generated key, plus the server certificate the card must
// accept before the authenticate.
struct Pipe {
    EcKey key = EcKey::generate();
    Bytes cert = serverCertificate().encode();
};

class ReceiptTest : public CardTest {
protected:
    // The receipt the controller cuts out: the 16 bytes before the status word.
    std::optional<Bytes> receiptFor(const Pipe& pipe, bool bootloader = false) {
        if (status(certificateCommand(pipe.cert, bootloader)) != "9000") return std::nullopt;
        const std::string answer = send(authenticateCommand(pipe.key.publicPoint()));
        // The answer is hex, so it needs the 16-byte receipt (32 digits) plus the status word (4
        // digits), at least 36 digits. For a 40-digit answer the receipt is digits 4 to 35.
        if (answer.size() < 36 || answer.substr(answer.size() - 4) != "9000") return std::nullopt;
        return fromHex(answer.substr(answer.size() - 36, 32));
    }
};

TEST_F(ReceiptTest, GenuineTokenProvesItselfInBothModes) {
    for (bool bootloader : {false, true}) {
        card.restart(bootloader ? TokenMode::Bootloader : TokenMode::Normal);
        // Each mode needs a new Pipe, because a certificate is used up by a single authenticate.
        Pipe pipe;
        const auto receipt = receiptFor(pipe, bootloader);
        ASSERT_TRUE(receipt);
        // As the program reads it: the library drops the store wrapper in normal mode, the
        // controller hands the whole record on in bootloader mode.
        const std::string record = send("80cabf2106a60483021518");
        // In normal mode, 12 digits are dropped: 8 leading digits (bf2181 and the length byte) and
        // the trailing 9000. In bootloader mode only the 4 status digits are dropped.
        const Bytes deviceCert =
            *fromHex(record.substr(bootloader ? 0 : 8, record.size() - (bootloader ? 4 : 12)));
        EXPECT_EQ(verifyReceipt(pipe.key, deviceCert, pipe.cert, *receipt),
                  ReceiptVerdict::Accepted);
    }
}

TEST_F(ReceiptTest, AnswerEndsWithTheReceiptBeforeTheStatusWord) {
    Pipe pipe;
    ASSERT_EQ(status(certificateCommand(pipe.cert, false)), "9000");
    const std::string answer = send(authenticateCommand(pipe.key.publicPoint()));
    // The answer is 8610, then 32 receipt digits, then 9000.
    ASSERT_EQ(answer.size(), 4u + 32 + 4);
    EXPECT_EQ(answer.substr(0, 4), "8610");
    EXPECT_EQ(answer.substr(36), "9000");
}

// The refused certificates leave nothing stored, so the first authenticate still finds no
// certificate. After a good certificate, the off-curve point is refused, and that refusal still
// uses up the certificate, as the final 6985 shows.
TEST_F(ReceiptTest, RefusesWhatNoUpdateServerWouldSend) {
    Pipe pipe;
    const EcKey stranger = EcKey::generate();
    const Bytes foreignCert =
        issueCertificate(kServerId, CertificateRole::Server, stranger.publicPoint(), stranger)
            .encode();
    EXPECT_EQ(status(certificateCommand(foreignCert, false)), "6a80");  // not from the maker
    EXPECT_EQ(status(certificateCommand(card.certificate().encode(), false)),
              "6a80");                                               // a device's
    EXPECT_EQ(status(certificateCommand(pipe.cert, true)), "6a86");  // bootloader P2 in normal mode
    EXPECT_EQ(status(authenticateCommand(pipe.key.publicPoint())), "6985");  // no certificate first
    ASSERT_EQ(status(certificateCommand(pipe.cert, false)), "9000");
    Bytes offCurve = pipe.key.publicPoint();
    // Flipping one bit of the point is expected to move it off the curve, which the card rejects
    // as bad data.
    offCurve[10] ^= 0x01;
    EXPECT_EQ(status(authenticateCommand(offCurve)), "6a80");
    EXPECT_EQ(status(authenticateCommand(pipe.key.publicPoint())), "6985");  // used up
}

struct CounterfeitCase {
    const char* name;
    Counterfeit kind;
    ReceiptVerdict verdict;
};

class CounterfeitReceipt : public testing::TestWithParam<CounterfeitCase> {};

// Runs without the fixture, on a TokenCard built from an empty TokenState, the key seeded with
// "another key", and either the genuine device certificate or one self-signed by that key. The
// cloned case pairs a real certificate with a key it does not name and gets Mismatch; the
// self-signed case gets NotGenuine.
TEST_P(CounterfeitReceipt, IsRefusedByTheServerSide) {
    const std::string serial = "VORIO00000000001";
    const EcKey other = EcKey::fromSeed("another key");
    const Certificate cert =
        GetParam().kind == Counterfeit::SelfSigned
            ? issueCertificate(serial, CertificateRole::Device, other.publicPoint(), other)
            : deviceCertificate(serial);
    TokenCard fake(TokenState{}, other, cert);
    Pipe pipe;
    const Bytes certCommand = *fromHex(certificateCommand(pipe.cert, false));
    ASSERT_EQ(toHex(fake.process(certCommand).bytes), "9000");
    const auto answer = fake.process(*fromHex(authenticateCommand(pipe.key.publicPoint()))).bytes;
    // These are raw bytes, not hex: 2 leading bytes, 16 receipt bytes and a 2-byte status make 20,
    // so the receipt is bytes 2 to 17.
    ASSERT_EQ(answer.size(), 20u);
    const Bytes receipt(answer.begin() + 2, answer.begin() + 18);
    EXPECT_EQ(verifyReceipt(pipe.key, cert.encode(), pipe.cert, receipt), GetParam().verdict)
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, CounterfeitReceipt,
                         testing::Values(CounterfeitCase{"cloned", Counterfeit::ClonedCertificate,
                                                         ReceiptVerdict::Mismatch},
                                         CounterfeitCase{"self-signed", Counterfeit::SelfSigned,
                                                         ReceiptVerdict::NotGenuine}));

}  // namespace
}  // namespace vorsim
