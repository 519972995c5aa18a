#pragma once
// The compact certificate of devices and update servers (at most 255 bytes):
//
//   7F21 81 L
//     93 10 <16 ASCII characters>      serial number (device) or server id
//     95 01 <role>                      key usage
//     7F49 43  B0 41 <65-byte point>    public key
//     5F37 40 <64-byte r || s>          ECDSA-SHA256 by the issuer over the three elements above
//
// The device's certificate store answers GET DATA BF21 with the certificate wrapped as
// BF21 81 L' <certificate>, so the first four bytes of that answer are the wrapper.

#include <optional>
#include <string>

#include "bytes.h"
#include "eckey.h"

namespace vorsim {

enum class CertificateRole : uint8_t { Device = 0x01, Server = 0x02 };

struct Certificate {
    static constexpr size_t kSerialSize = 16;

    std::string serial;  // exactly 16 ASCII characters
    CertificateRole role = CertificateRole::Device;
    Bytes publicKey;  // 65-byte uncompressed point
    Bytes signature;  // 64 bytes

    Bytes signedPart() const;
    Bytes encode() const;
    // Accepts a bare certificate or one in the certificate-store wrapper; nullopt when malformed.
    static std::optional<Certificate> parse(const Bytes& bytes);
    bool isSignedBy(const EcKey& issuer) const;
};

// Throws std::invalid_argument for a serial that is not 16 printable ASCII characters, a bad
// public point or an issuer without private key.
Certificate issueCertificate(const std::string& serial, CertificateRole role,
                             const Bytes& publicKey, const EcKey& issuer);

// The data of the certificate store's GET DATA answer: BF21 81 L followed by the certificate.
Bytes certificateStoreRecord(const Bytes& certificate);

}  // namespace vorsim
