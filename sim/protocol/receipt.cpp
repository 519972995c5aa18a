/*
 * Builds and reads the MUTUAL AUTHENTICATE payload and derives the receipt on both sides. The
 * device uses its private key and the server point, and the server uses its private key and the
 * point in the device certificate. Both paths meet in receiptFromSecret, so a change there affects
 * device and server alike.
 */
#include "receipt.h"

#include <mbedtls/md.h>
#include <mbedtls/sha256.h>

#include <algorithm>

#include "certificate.h"

namespace vorsim {

namespace receiptapdu {

namespace {
// Control reference template: protocol 11 07, key usage 3C, key type 88, key length 16,
// eight bytes of host challenge placeholder; then the tag of the public key.
const Bytes kTemplate = {0xA6, 0x17, 0x90, 0x02, 0x11, 0x07, 0x95, 0x01, 0x3C,
                         0x80, 0x01, 0x88, 0x81, 0x01, 0x10, 0x84, 0x08, 0x80,
                         0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x5F, 0x49};
}  // namespace

// The key follows the template after a one-byte length, so a 65-byte point makes a 93-byte
// payload.
Bytes mutualAuthenticateData(const Bytes& serverPublicKey) {
    Bytes data = kTemplate;
    data.push_back(static_cast<uint8_t>(serverPublicKey.size()));
    data.insert(data.end(), serverPublicKey.begin(), serverPublicKey.end());
    return data;
}

std::optional<Bytes> serverKeyFromMutualAuthenticateData(const Bytes& data) {
    // Requires the exact template as a prefix, then a length byte, then exactly that many key
    // bytes and nothing after them; the key bytes themselves are not checked here.
    if (data.size() < kTemplate.size() + 1 ||
        !std::equal(kTemplate.begin(), kTemplate.end(), data.begin())) {
        return std::nullopt;
    }
    const size_t length = data[kTemplate.size()];
    if (data.size() != kTemplate.size() + 1 + length) return std::nullopt;
    return Bytes(data.begin() + kTemplate.size() + 1, data.end());
}

}  // namespace receiptapdu

namespace {

std::optional<Bytes> receiptFromSecret(const Bytes& z, const Bytes& serverCertificate,
                                       const Bytes& serverPublicKey) {
    static const std::string label = "vorlane receipt key";
    Bytes material(label.begin(), label.end());
    material.insert(material.end(), z.begin(), z.end());
    Bytes key(32);
    // A hash or HMAC failure yields nullopt, which verifyReceipt reports as Mismatch.
    if (mbedtls_sha256_ret(material.data(), material.size(), key.data(), 0) != 0) {
        return std::nullopt;
    }
    Bytes message = serverCertificate;
    message.insert(message.end(), serverPublicKey.begin(), serverPublicKey.end());
    Bytes mac(32);
    if (mbedtls_md_hmac(mbedtls_md_info_from_type(MBEDTLS_MD_SHA256), key.data(), key.size(),
                        message.data(), message.size(), mac.data()) != 0) {
        return std::nullopt;
    }
    mac.resize(kReceiptSize);
    return mac;
}

bool equalInConstantTime(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size()) return false;
    uint8_t diff = 0;
    // Differences are OR-ed across every byte instead of returning at the first one, so the time
    // does not depend on where the receipts differ; only the length check exits early.
    for (size_t i = 0; i < a.size(); ++i) diff |= a[i] ^ b[i];
    return diff == 0;
}

}  // namespace

std::optional<Bytes> computeReceipt(const EcKey& deviceKey, const Bytes& serverCertificate,
                                    const Bytes& serverPublicKey) {
    const auto z = deviceKey.agree(serverPublicKey);
    if (!z) return std::nullopt;
    return receiptFromSecret(*z, serverCertificate, serverPublicKey);
}

ReceiptVerdict verifyReceipt(const EcKey& serverKey, const Bytes& deviceCertificate,
                             const Bytes& serverCertificate, const Bytes& receipt,
                             const EcKey& maker) {
    const auto cert = Certificate::parse(deviceCertificate);
    // A malformed certificate, one with another role and one not signed by the maker all yield
    // NotGenuine before any key agreement.
    if (!cert || cert->role != CertificateRole::Device || !cert->isSignedBy(maker)) {
        return ReceiptVerdict::NotGenuine;
    }
    const auto z = serverKey.agree(cert->publicKey);
    if (!z) return ReceiptVerdict::NotGenuine;
    // The server recomputes with its own public point, so a receipt the device made for a
    // different server key cannot match.
    const auto expected = receiptFromSecret(*z, serverCertificate, serverKey.publicPoint());
    if (!expected || !equalInConstantTime(*expected, receipt)) return ReceiptVerdict::Mismatch;
    return ReceiptVerdict::Accepted;
}

}  // namespace vorsim
