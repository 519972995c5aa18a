/*
 * Checks the receipt exchange. computeReceipt derives a fixed-size receipt from the device key,
 * the server certificate bytes and the server's public point, and verifyReceipt judges it against
 * a device certificate using the session's server key. Session gives each test a freshly generated
 * server key plus the encoded server certificate, which ties receipts to one session. The verdict
 * separates certificates that fail the issuer or role check (NotGenuine) from receipts that fail
 * to match (Mismatch). The mutual authenticate data builder and its reader must round-trip the
 * server key.
 */
#include "receipt.h"

#include <gtest/gtest.h>

#include "certificate.h"
#include "identities.h"

namespace vorsim {
namespace {

const std::string kSerial = "VORIO00000000042";

struct Session {
    EcKey serverKey = EcKey::generate();  // fresh per pipe
    Bytes serverCert = serverCertificate().encode();
};

TEST(Receipt, GenuineDeviceIsAccepted) {
    Session s;
    const auto receipt =
        computeReceipt(deviceKey(kSerial), s.serverCert, s.serverKey.publicPoint());
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->size(), kReceiptSize);
    const Bytes cert = deviceCertificate(kSerial).encode();
    EXPECT_EQ(verifyReceipt(s.serverKey, cert, s.serverCert, *receipt), ReceiptVerdict::Accepted);
    // The bootloader hands the certificate out in its store wrapper.
    EXPECT_EQ(verifyReceipt(s.serverKey, certificateStoreRecord(cert), s.serverCert, *receipt),
              ReceiptVerdict::Accepted);
}

TEST(Receipt, CounterfeitsAndTamperingAreRefused) {
    Session s;
    const Bytes genuineCert = deviceCertificate(kSerial).encode();
    const EcKey otherKey = EcKey::generate();
    // Carries the genuine serial but is signed by its own key instead of the maker's, so it fails
    // the issuer check.
    const Bytes selfSigned =
        issueCertificate(kSerial, CertificateRole::Device, otherKey.publicPoint(), otherKey)
            .encode();
    const Bytes good = *computeReceipt(deviceKey(kSerial), s.serverCert, s.serverKey.publicPoint());
    // Computed with a key the genuine certificate does not hold, as a copied certificate paired
    // with another device's key would produce.
    const Bytes cloned = *computeReceipt(otherKey, s.serverCert, s.serverKey.publicPoint());
    Bytes flipped = good;
    // Byte 15 lies inside the receipt, so one flipped bit there has to spoil the match.
    flipped[15] ^= 0x01;
    Session other;
    const Bytes otherSession =
        *computeReceipt(deviceKey(kSerial), s.serverCert, other.serverKey.publicPoint());

    struct Case {
        const char* name;
        Bytes cert;
        Bytes receipt;
        ReceiptVerdict verdict;
    };
    // A certificate that is not a maker-issued device certificate gives NotGenuine even with a
    // good receipt, as the server-certificate row shows. With the genuine certificate, every
    // receipt fault gives Mismatch, the one-byte-short receipt included.
    const Case cases[] = {
        {"cloned certificate, other key", genuineCert, cloned, ReceiptVerdict::Mismatch},
        {"certificate not from the maker", selfSigned, cloned, ReceiptVerdict::NotGenuine},
        {"one bit flipped", genuineCert, flipped, ReceiptVerdict::Mismatch},
        {"receipt of another session", genuineCert, otherSession, ReceiptVerdict::Mismatch},
        {"short receipt", genuineCert, Bytes(good.begin(), good.end() - 1),
         ReceiptVerdict::Mismatch},
        {"server certificate as device's", s.serverCert, good, ReceiptVerdict::NotGenuine},
        {"garbage certificate", Bytes{0x01, 0x02}, good, ReceiptVerdict::NotGenuine},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(verifyReceipt(s.serverKey, c.cert, s.serverCert, c.receipt), c.verdict) << c.name;
    }
}

TEST(Receipt, CoversTheServerCertificate) {
    Session s;
    Bytes otherCert = s.serverCert;
    // Changing the last byte of the server certificate the device is shown must change the
    // receipt, so it fails against the real certificate.
    otherCert.back() ^= 0x01;
    const Bytes receipt = *computeReceipt(deviceKey(kSerial), otherCert, s.serverKey.publicPoint());
    EXPECT_EQ(
        verifyReceipt(s.serverKey, deviceCertificate(kSerial).encode(), s.serverCert, receipt),
        ReceiptVerdict::Mismatch);
}

TEST(Receipt, InvalidServerKeyGivesNoReceipt) {
    // A 0x04-prefixed point of the right size whose coordinates lie off the curve, and below it a
    // bare prefix byte; either must give an empty result rather than a throw.
    Bytes notOnCurve(EcKey::kPublicPointSize, 0x11);
    notOnCurve[0] = 0x04;
    EXPECT_FALSE(computeReceipt(deviceKey(kSerial), serverCertificate().encode(), notOnCurve));
    EXPECT_FALSE(computeReceipt(deviceKey(kSerial), serverCertificate().encode(), Bytes{0x04}));
}

TEST(ReceiptApdu, MutualAuthenticateDataMatchTheControllersText) {
    const Bytes key = serverKey().publicPoint();
    const Bytes data = receiptapdu::mutualAuthenticateData(key);
    // The expected data is a 28-byte fixed template followed by the 65-byte server point, which
    // makes the 93 bytes asserted next.
    EXPECT_EQ(toHex(data), "a6179002110795013c800188810110840880808080808080805f4941" + toHex(key));
    EXPECT_EQ(data.size(), 93u);
    EXPECT_EQ(receiptapdu::serverKeyFromMutualAuthenticateData(data), key);
    Bytes longer = data;
    longer.push_back(0);
    // The reader accepts only the exact layout, so one trailing byte or a changed template byte
    // yields no key.
    EXPECT_FALSE(receiptapdu::serverKeyFromMutualAuthenticateData(longer));
    Bytes otherTemplate = data;
    otherTemplate[3] = 0x12;
    EXPECT_FALSE(receiptapdu::serverKeyFromMutualAuthenticateData(otherTemplate));
}

}  // namespace
}  // namespace vorsim
