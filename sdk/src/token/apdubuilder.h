#pragma once

#include <cstdint>
#include <vector>

#include "token/apdu.h"

namespace vor {

// Turns a command record into the bytes the transport sends. Held and destroyed through
// shared pointers of the concrete type, hence no virtual destructor.
class ApduBuilder {
public:
    virtual uint64_t buildApdu(const APDU* apdu, std::vector<unsigned char>& out) = 0;
    virtual uint64_t packData(std::vector<unsigned char>& target,
                              std::vector<unsigned char>& source) = 0;
    virtual uint64_t unPackData(std::vector<unsigned char>& target,
                                std::vector<unsigned char>& source) = 0;

protected:
    ~ApduBuilder() = default;
};

}  // namespace vor
