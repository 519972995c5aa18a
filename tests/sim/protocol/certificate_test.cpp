/*
 * Checks the certificate encoding built by deviceCertificate and issueCertificate: the byte layout
 * behind the 7F21 header, the four-byte store wrapper from certificateStoreRecord, parsing of the
 * bare and wrapped forms, refusal of malformed bytes, and a signature that covers both serial and
 * key. The identities from deviceKey, makerKey and serverKey are expected to be deterministic, so
 * repeated calls yield identical certificate bytes.
 */
#include "certificate.h"

#include <gtest/gtest.h>

#include "identities.h"

namespace vorsim {
namespace {

// Sixteen characters, so its hex form is 32 digits, which is why the serial comparison below takes
// substr(at + 4, 32).
const std::string kSerial = "VORIO00000000042";

TEST(Certificate, LayoutCarriesSerialAfter9310AndFitsOneLengthByte) {
    const Bytes cert = deviceCertificate(kSerial).encode();
    ASSERT_LE(cert.size(), 255u);
    // 7F21 81 L, then the serial element first of all.
    EXPECT_EQ(cert[0], 0x7F);
    EXPECT_EQ(cert[1], 0x21);
    EXPECT_EQ(cert[2], 0x81);
    // The fourth byte is the body length, the total less the four header bytes 7F 21 81 L. The
    // ASSERT_LE of 255 above keeps it inside the single length byte that the 81 prefix announces.
    EXPECT_EQ(cert[3], cert.size() - 4);
    const std::string hex = toHex(cert);
    const size_t at = hex.find("9310");
    // Offset 8 in hex digits is byte 4, straight after the header, so the serial element opens the
    // body.
    ASSERT_EQ(at, 8u);
    EXPECT_EQ(hex.substr(at + 4, 32), toHex(Bytes(kSerial.begin(), kSerial.end())));
    // The device public key follows as 7F49 43 B0 41 <point>.
    const Bytes point = deviceKey(kSerial).publicPoint();
    // Searched anywhere in the lower-case hex rather than at a fixed offset, so only the key
    // element's presence and contents are pinned, not its position.
    EXPECT_NE(hex.find("7f4943b041" + toHex(point)), std::string::npos);
}

TEST(Certificate, StoreRecordHasAFourByteWrapper) {
    const Bytes cert = deviceCertificate(kSerial).encode();
    const Bytes record = certificateStoreRecord(cert);
    // The wrapper is BF 21 81 plus one length byte, and the certificate follows it unchanged.
    ASSERT_EQ(record.size(), cert.size() + 4);
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 4),
              (Bytes{0xBF, 0x21, 0x81, static_cast<uint8_t>(cert.size())}));
    EXPECT_EQ(Bytes(record.begin() + 4, record.end()), cert);
}

TEST(Certificate, ParsesBareAndWrappedAlike) {
    const Certificate issued = deviceCertificate(kSerial);
    // The bare encoding and its store record must each yield the same fields, with a signature
    // that verifies against the maker key.
    for (const Bytes& bytes : {issued.encode(), certificateStoreRecord(issued.encode())}) {
        const auto parsed = Certificate::parse(bytes);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->serial, kSerial);
        EXPECT_EQ(parsed->role, CertificateRole::Device);
        EXPECT_EQ(parsed->publicKey, deviceKey(kSerial).publicPoint());
        EXPECT_TRUE(parsed->isSignedBy(makerKey()));
    }
}

TEST(Certificate, MalformedInputIsRefused) {
    const Bytes good = deviceCertificate(kSerial).encode();
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes trailing = good;
    trailing.push_back(0x00);
    Bytes wrongTag = good;
    wrongTag[1] = 0x22;
    // Empty input, one byte short, one stray byte after the end, and the second tag byte changed
    // from 21 to 22 must each give no result; the hex is printed on failure to show which row
    // broke.
    for (const Bytes& bad : {Bytes{}, truncated, trailing, wrongTag}) {
        EXPECT_FALSE(Certificate::parse(bad)) << toHex(bad);
    }
}

TEST(Certificate, SignatureBindsEveryField) {
    Certificate cert = deviceCertificate(kSerial);
    EXPECT_TRUE(cert.isSignedBy(makerKey()));
    // A certificate verifies only under the key that issued it, and changing the serial or the
    // public key after issue must break the signature.
    EXPECT_FALSE(cert.isSignedBy(serverKey()));
    Certificate otherSerial = cert;
    otherSerial.serial = "VORIO00000000043";
    EXPECT_FALSE(otherSerial.isSignedBy(makerKey()));
    Certificate otherKey = cert;
    otherKey.publicKey = serverKey().publicPoint();
    EXPECT_FALSE(otherKey.isSignedBy(makerKey()));
}

TEST(Certificate, IssuingRefusesBadSerials) {
    const Bytes point = deviceKey(kSerial).publicPoint();
    // Five characters, seventeen characters, and sixteen ending in a line feed: the serial is
    // checked on its content as well as its length, and issueCertificate reports either fault by
    // throwing invalid_argument.
    for (const std::string& serial :
         {std::string("SHORT"), std::string(17, 'A'), std::string("VORIO0000000004\n")}) {
        EXPECT_THROW(issueCertificate(serial, CertificateRole::Device, point, makerKey()),
                     std::invalid_argument);
    }
}

TEST(Identities, AreStableAcrossCalls) {
    EXPECT_EQ(deviceKey(kSerial).publicPoint(), deviceKey(kSerial).publicPoint());
    // Signatures are deterministic, so every process derives the same certificate bytes.
    EXPECT_EQ(deviceCertificate(kSerial).encode(), deviceCertificate(kSerial).encode());
    // Different serials must give different keys, so the key is derived per serial.
    EXPECT_NE(deviceKey(kSerial).publicPoint(), deviceKey("VORIO00000000043").publicPoint());
    // The server certificate is also issued by the maker key, and it too must fit the single
    // length byte.
    EXPECT_TRUE(serverCertificate().isSignedBy(makerKey()));
    EXPECT_EQ(serverCertificate().role, CertificateRole::Server);
    EXPECT_LE(serverCertificate().encode().size(), 255u);
}

}  // namespace
}  // namespace vorsim
