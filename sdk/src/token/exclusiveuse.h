#pragma once

#include "token/tokeninterface.h"

namespace vor {

// Holds a device for a sequence of commands; a sequence that cannot have it runs anyway, its
// commands failing on their own.
class ExclusiveUse {
public:
    explicit ExclusiveUse(TokenInterface& token) : token(token), held(token.lockExchanges()) {}
    ~ExclusiveUse() {
        if (held) {
            token.unlockExchanges();
        }
    }
    ExclusiveUse(const ExclusiveUse&) = delete;
    ExclusiveUse& operator=(const ExclusiveUse&) = delete;

private:
    TokenInterface& token;
    const bool held;
};

}  // namespace vor
