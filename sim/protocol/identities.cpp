/*
 * Derives the simulated maker, server and device keys from fixed seed strings and issues
 * certificates under the maker key. The maker key, server key and server certificate are built
 * once on first use, while device keys and certificates are recomputed on every call.
 */
#include "identities.h"

namespace vorsim {

const EcKey& makerKey() {
    static const EcKey key = EcKey::fromSeed("vorlane simulated maker key");
    return key;
}

const EcKey& serverKey() {
    static const EcKey key = EcKey::fromSeed("vorlane simulated update server key");
    return key;
}

const Certificate& serverCertificate() {
    static const Certificate cert =
        issueCertificate(kServerId, CertificateRole::Server, serverKey().publicPoint(), makerKey());
    return cert;
}

EcKey deviceKey(const std::string& serial) {
    return EcKey::fromSeed("vorlane simulated device key " + serial);
}

Certificate deviceCertificate(const std::string& serial) {
    return issueCertificate(serial, CertificateRole::Device, deviceKey(serial).publicPoint(),
                            makerKey());
}

}  // namespace vorsim
