#pragma once
// Secure pipes of the simulated update server. A session starts with the device certificate
// (getServeCert), is verified by the device's receipt (verifyRecipt) and is then what every
// script request must name. Thread-safe.

#include <bytes.h>
#include <eckey.h>

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace vorsim {

struct SimIssuedSession {
    std::string sessionId;
    std::string serverCertificate;  // hex
    std::string publicKey;          // hex, the key the device computes its receipt against
};

enum class SimReceiptCheck {
    Accepted,
    UnknownSession,
    WrongDevice,  // the serial number is not the session's
    Malformed,    // the receipt is not 16 bytes of hex
    NotGenuine,   // the device certificate is not one the maker signed
    Mismatch,     // the receipt was not made with the certified device key
};

enum class SimPipeCheck {
    Open,
    UnknownSession,
    WrongDevice,
    NotVerified,
    WrongReceipt,
};

class SimSessions {
public:
    // Old sessions are forgotten beyond this many, so a long-running server stays bounded.
    static constexpr std::size_t kMaxSessions = 1024;

    // nullopt when the certificate is no hex text.
    std::optional<SimIssuedSession> open(const std::string& deviceSn,
                                         const std::string& deviceCert);
    SimReceiptCheck verify(const std::string& sessionId, const std::string& deviceSn,
                           const std::string& receipt);
    SimPipeCheck check(const std::string& sessionId, const std::string& deviceSn,
                       const std::string& receipt) const;
    std::size_t size() const;

private:
    struct Session {
        std::string deviceSn;
        Bytes deviceCert;
        EcKey serverKey;
        bool verified = false;
        Bytes receipt;
    };

    mutable std::mutex m_mutex;
    std::unordered_map<std::string, Session> m_sessions;
    std::deque<std::string> m_order;  // oldest first
};

}  // namespace vorsim
