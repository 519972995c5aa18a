#pragma once
// The device receipt: proof that the device holds the private key of its maker-signed certificate.
//
// The server hands the device its certificate (PERFORM SECURITY OPERATION) and a public key
// (MUTUAL AUTHENTICATE). The device computes
//   Z       = ECDH(device private key, server public key)     (X coordinate, 32 bytes)
//   K       = SHA-256("vorlane receipt key" || Z)
//   receipt = first 16 bytes of HMAC-SHA256(K, server certificate || server public key)
// and the server recomputes it with its private key and the public key of the device certificate.

#include <optional>

#include "bytes.h"
#include "eckey.h"
#include "identities.h"

namespace vorsim {

inline constexpr size_t kReceiptSize = 16;

// The two commands, as the controller sends them.
namespace receiptapdu {
inline constexpr uint8_t kCla = 0x80;
inline constexpr uint8_t kInsPerformSecurityOperation = 0x2A;
inline constexpr uint8_t kInsMutualAuthenticate = 0x82;
inline constexpr uint8_t kP1 = 0x18;
inline constexpr uint8_t kP2CertificateNormal = 0x10;
inline constexpr uint8_t kP2CertificateBootloader = 0x20;
inline constexpr uint8_t kP2MutualAuthenticate = 0x15;
// The MUTUAL AUTHENTICATE data: control reference template A6, then 5F49 with the server's key.
Bytes mutualAuthenticateData(const Bytes& serverPublicKey);
// The server's key out of those data; nullopt unless they have exactly that form.
std::optional<Bytes> serverKeyFromMutualAuthenticateData(const Bytes& data);
}  // namespace receiptapdu

// Device side. nullopt when the server key is no valid point.
std::optional<Bytes> computeReceipt(const EcKey& deviceKey, const Bytes& serverCertificate,
                                    const Bytes& serverPublicKey);

enum class ReceiptVerdict {
    Accepted,
    NotGenuine,  // the device certificate is malformed or not signed by the maker
    Mismatch,    // the receipt was not made with the certified device key
};

// Server side. `serverKey` is the private key whose public point was handed to the device;
// `deviceCertificate` may be bare or in the certificate-store wrapper; compares in constant time.
ReceiptVerdict verifyReceipt(const EcKey& serverKey, const Bytes& deviceCertificate,
                             const Bytes& serverCertificate, const Bytes& receipt,
                             const EcKey& maker = makerKey());

}  // namespace vorsim
