#pragma once
// An applet of the card that answers its own instructions once selected by its id.

#include <optional>
#include <string>

#include "commandapdu.h"
#include "hdkeys.h"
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

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The key of a path text under the token's coin seed; nullopt for an unparsable path.
inline std::optional<HdNode> keyOf(const TokenState& state, const std::string& path) {
    return HdKeys(state.coinSeed).derive(path);
}
inline std::optional<HdNode> keyOf(const TokenState& state, const Bytes& path) {
    return keyOf(state, std::string(path.begin(), path.end()));
}

}  // namespace vorsim
