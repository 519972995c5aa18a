/*
 * Encodes, parses, signs and checks the compact TLV certificate. signedPart builds the serial,
 * key-usage and nested public-key elements in that fixed order. encode appends the signature and
 * wraps it all in the certificate tag, and issueCertificate signs signedPart with the issuer's
 * key. parse strips an optional store wrapper, then demands exact structure: one certificate
 * element holding exactly four elements in order, each of the expected size. isSignedBy re-encodes
 * signedPart from the parsed fields, so the signature is checked against that re-encoding.
 */
#include "certificate.h"

#include <stdexcept>

#include "tlv.h"

namespace vorsim {

namespace {
constexpr uint16_t kTagCertificate = 0x7F21;
constexpr uint16_t kTagSerial = 0x93;
constexpr uint16_t kTagKeyUsage = 0x95;
constexpr uint16_t kTagPublicKey = 0x7F49;
constexpr uint16_t kTagPoint = 0xB0;
constexpr uint16_t kTagSignature = 0x5F37;
constexpr uint16_t kTagStore = 0xBF21;

// Exactly 16 characters, each from space to '~'. Control characters and bytes from 0x7F up are
// refused whether char is signed or not.
bool printableSerial(const std::string& serial) {
    if (serial.size() != Certificate::kSerialSize) return false;
    for (char c : serial) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

std::optional<Certificate> parseBare(const Bytes& bytes) {
    const auto outer = tlv::parseAll(bytes);
    // A second element after the certificate, or any other outer tag, is refused.
    if (!outer || outer->size() != 1 || (*outer)[0].tag != kTagCertificate) return std::nullopt;
    const auto inner = tlv::parseAll((*outer)[0].value);
    if (!inner || inner->size() != 4) return std::nullopt;
    const auto& e = *inner;
    if (e[0].tag != kTagSerial || e[1].tag != kTagKeyUsage || e[2].tag != kTagPublicKey ||
        e[3].tag != kTagSignature) {
        return std::nullopt;
    }
    Certificate cert;
    cert.serial.assign(e[0].value.begin(), e[0].value.end());
    // Key usage must be one byte, and below only the two known roles are accepted.
    if (!printableSerial(cert.serial) || e[1].value.size() != 1) return std::nullopt;
    const uint8_t role = e[1].value[0];
    if (role != static_cast<uint8_t>(CertificateRole::Device) &&
        role != static_cast<uint8_t>(CertificateRole::Server)) {
        return std::nullopt;
    }
    cert.role = static_cast<CertificateRole>(role);
    const auto key = tlv::parseAll(e[2].value);
    // The public key element must hold exactly one point element of the exact point size.
    if (!key || key->size() != 1 || (*key)[0].tag != kTagPoint ||
        (*key)[0].value.size() != EcKey::kPublicPointSize) {
        return std::nullopt;
    }
    cert.publicKey = (*key)[0].value;
    if (e[3].value.size() != EcKey::kSignatureSize) return std::nullopt;
    cert.signature = e[3].value;
    return cert;
}
}  // namespace

Bytes Certificate::signedPart() const {
    Bytes out;
    tlv::append(out, kTagSerial, Bytes(serial.begin(), serial.end()));
    tlv::append(out, kTagKeyUsage, Bytes{static_cast<uint8_t>(role)});
    tlv::append(out, kTagPublicKey, tlv::encode(kTagPoint, publicKey));
    return out;
}

Bytes Certificate::encode() const {
    Bytes body = signedPart();
    tlv::append(body, kTagSignature, signature);
    return tlv::encode(kTagCertificate, body);
}

std::optional<Certificate> Certificate::parse(const Bytes& bytes) {
    // Only the first two bytes decide: BF 21 means the store wrapper; anything else is parsed as a
    // bare certificate.
    if (bytes.size() >= 2 && bytes[0] == (kTagStore >> 8) && bytes[1] == (kTagStore & 0xFF)) {
        const auto store = tlv::parseAll(bytes);
        if (!store || store->size() != 1) return std::nullopt;
        return parseBare((*store)[0].value);
    }
    return parseBare(bytes);
}

bool Certificate::isSignedBy(const EcKey& issuer) const {
    return issuer.verify(signedPart(), signature);
}

Certificate issueCertificate(const std::string& serial, CertificateRole role,
                             const Bytes& publicKey, const EcKey& issuer) {
    if (!printableSerial(serial)) {
        throw std::invalid_argument("a certificate serial is 16 printable ASCII characters");
    }
    if (!EcKey::fromPublicPoint(publicKey)) {
        throw std::invalid_argument("not a public point");
    }
    Certificate cert;
    cert.serial = serial;
    cert.role = role;
    cert.publicKey = publicKey;
    // Signs the same bytes that isSignedBy recomputes, so any later change to serial, role or key
    // breaks verification.
    cert.signature = issuer.sign(cert.signedPart());
    return cert;
}

// Wraps an already encoded certificate; its contents are not checked here.
Bytes certificateStoreRecord(const Bytes& certificate) {
    return tlv::encode(kTagStore, certificate);
}

}  // namespace vorsim
