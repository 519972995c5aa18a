#pragma once
// The simulated maker's identities. Every key is derived from a fixed seed so that the token,
// the update server and the standalone server process agree without sharing files. These are
// simulation identities only; nothing shipped contains them.

#include <string>

#include "certificate.h"
#include "eckey.h"

namespace vorsim {

// Signs genuine device certificates and the update server's certificate.
const EcKey& makerKey();

inline constexpr const char* kServerId = "VORLANE-UPDSRV01";
// The update server's long-term key and its maker-signed certificate.
const EcKey& serverKey();
const Certificate& serverCertificate();

// The key and genuine certificate of the device with this serial (16 ASCII characters).
EcKey deviceKey(const std::string& serial);
Certificate deviceCertificate(const std::string& serial);

}  // namespace vorsim
