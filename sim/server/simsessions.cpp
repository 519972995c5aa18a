/*
 * Keeps the simulated server's device sessions. open issues an id, the server certificate and a
 * fresh per-session public key, and stores the device's serial and certificate. verify checks the
 * device's receipt against that key and certificate and marks the session verified. check then
 * admits later calls only with the same serial and exactly the accepted receipt. At most
 * kMaxSessions sessions are kept, oldest dropped first, all under one mutex.
 */
#include "simsessions.h"

#include <identities.h>
#include <receipt.h>

#include <random>

namespace vorsim {

namespace {

std::string newSessionId() {
    // thread_local gives each thread its own random_device, so no lock is needed around it.
    thread_local std::random_device device;
    // 16 random bytes give a 32-character hex id.
    Bytes id(16);
    for (auto& b : id) {
        b = static_cast<uint8_t>(device());
    }
    return toHex(id);
}

}  // namespace

std::optional<SimIssuedSession> SimSessions::open(const std::string& deviceSn,
                                                  const std::string& deviceCert) {
    auto cert = fromHex(deviceCert);
    // Only checks that the certificate is non-empty hex. Its contents are checked later, by
    // verifyReceipt.
    if (!cert || cert->empty()) {
        return std::nullopt;
    }
    // A fresh key per session: a receipt proves possession now, not at some earlier pipe.
    EcKey key = EcKey::generate();
    SimIssuedSession issued{newSessionId(), toHex(serverCertificate().encode()),
                            toHex(key.publicPoint())};

    // Key generation and encoding run before the lock is taken, which keeps the locked section
    // short.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions.emplace(issued.sessionId,
                       Session{deviceSn, std::move(*cert), std::move(key), false, {}});
    m_order.push_back(issued.sessionId);
    // Eviction follows opening order. With kMaxSessions sessions held, the next open drops the
    // oldest, verified or not.
    while (m_order.size() > kMaxSessions) {
        m_sessions.erase(m_order.front());
        m_order.pop_front();
    }
    return issued;
}

SimReceiptCheck SimSessions::verify(const std::string& sessionId, const std::string& deviceSn,
                                    const std::string& receipt) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end()) {
        return SimReceiptCheck::UnknownSession;
    }
    Session& s = it->second;
    if (s.deviceSn != deviceSn) {
        return SimReceiptCheck::WrongDevice;
    }
    const auto bytes = fromHex(receipt);
    // The size is checked first, so verifyReceipt only ever sees receipts of kReceiptSize bytes.
    if (!bytes || bytes->size() != kReceiptSize) {
        return SimReceiptCheck::Malformed;
    }
    switch (verifyReceipt(s.serverKey, s.deviceCert, serverCertificate().encode(), *bytes)) {
        case ReceiptVerdict::Accepted:
            s.verified = true;
            // The accepted receipt is stored so check can demand that exact receipt on later
            // calls. A later accepted receipt replaces it.
            s.receipt = *bytes;
            return SimReceiptCheck::Accepted;
        case ReceiptVerdict::NotGenuine:
            return SimReceiptCheck::NotGenuine;
        case ReceiptVerdict::Mismatch:
            // Mismatch leaves the switch and reaches the shared return below.
            break;
    }
    return SimReceiptCheck::Mismatch;
}

SimPipeCheck SimSessions::check(const std::string& sessionId, const std::string& deviceSn,
                                const std::string& receipt) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end()) {
        return SimPipeCheck::UnknownSession;
    }
    const Session& s = it->second;
    if (s.deviceSn != deviceSn) {
        return SimPipeCheck::WrongDevice;
    }
    if (!s.verified) {
        return SimPipeCheck::NotVerified;
    }
    const auto bytes = fromHex(receipt);
    // Decoded bytes are compared, so differences in hex letter case do not matter.
    if (!bytes || *bytes != s.receipt) {
        return SimPipeCheck::WrongReceipt;
    }
    return SimPipeCheck::Open;
}

std::size_t SimSessions::size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sessions.size();
}

}  // namespace vorsim
