#pragma once

#include <cstdint>
#include <string>

#include "token/btctokeninterface.h"
#include "token/ethtokeninterface.h"

namespace vor {

// The device object as the registry and the flat interface see it. Every command serializes
// itself on the device's exchange lock; lockExchanges/unlockExchanges hold that lock across
// several commands for the calling thread (recursive).
class TokenInterface : public BTCTokenInterface, public ETHTokenInterface {
public:
    virtual ~TokenInterface() = default;

    virtual uint64_t connectToken() = 0;
    virtual uint64_t disconnectToken() = 0;
    virtual uint64_t showVirtualPwd() = 0;
    virtual uint64_t cancelVirtualPwd() = 0;
    virtual bool isInitialize() = 0;
    virtual bool isBootLoader() = 0;
    virtual uint64_t getSN(unsigned char* sn) = 0;        // 24 bytes
    virtual uint64_t getLabel(unsigned char* label) = 0;  // 32 bytes
    virtual uint64_t getPinRetry(unsigned char& retry) = 0;
    virtual uint64_t getPinMaxRetry(unsigned char& retry) = 0;
    virtual uint64_t getBleVersion(unsigned char* version) = 0;  // 4 bytes
    virtual uint64_t getFwVersion(unsigned char* version) = 0;   // 4 bytes
    virtual uint64_t enumApplet(std::string& list) = 0;
    virtual uint64_t getAppletVersion(std::string appletId, std::string& version) = 0;
    virtual uint64_t enumSupportCoins(std::string& coins) = 0;
    virtual uint64_t getDeviceCert(std::string& cert) = 0;
    virtual uint64_t sendOneApdu(const std::string& apduHex, std::string& responseHex) = 0;
    virtual uint64_t queryBattery(unsigned char& level) = 0;
    virtual uint64_t verifyPIN(const std::string& pin, unsigned long& retry) = 0;
    virtual uint64_t setTimeout(unsigned short timeout) = 0;

    // The hidapi path the object was made for.
    virtual std::string getPath() const = 0;
    // The system's reason (errno) why the device's last open or exchange failed; 0 when none.
    // Takes no lock, so it never waits on an exchange.
    virtual int lastSystemError() const = 0;

    // False when the lock was not obtained within the exchange time-out.
    virtual bool lockExchanges() = 0;
    // False when the calling thread does not hold the lock.
    virtual bool unlockExchanges() = 0;
};

}  // namespace vor
