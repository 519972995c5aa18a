#pragma once
// An applet of the card that answers its own instructions once selected by its id.

#include <optional>

#include "commandapdu.h"
#include "tokenstate.h"

namespace vorsim {

class CoinApplet {
public:
    virtual ~CoinApplet() = default;

    // The answer (data and status word), or nullopt for an instruction the card itself handles
    // (PIN, time-out, SELECT).
    virtual std::optional<Bytes> process(const CommandApdu& apdu, TokenState& state) = 0;
    // Selection moved away or the card restarted: work in progress is gone.
    virtual void deselect() {}
};

}  // namespace vorsim
