#pragma once
// The card itself: one command APDU in, the answer out, and the state it changes. No bus, no
// threads, no locks; SimToken puts it on the bus.

#include <map>
#include <memory>
#include <optional>

#include "certificate.h"
#include "coinapplet.h"
#include "commandapdu.h"
#include "eckey.h"
#include "scriptcommands.h"
#include "tokenstate.h"

namespace vorsim {

class TokenCard {
public:
    TokenCard(TokenState state, EcKey key, Certificate certificate);

    struct Answer {
        Bytes bytes;                           // data followed by the status word
        std::optional<TokenMode> restartInto;  // the card restarts (leaves the bus) after answering
    };
    Answer process(const Bytes& command);

    // The restart itself: the new mode takes effect and the session state is gone.
    void restart(TokenMode mode);

    Confirmation confirmation = Confirmation::Accept;

    const TokenState& state() const { return state_; }
    TokenState& state() { return state_; }
    const EcKey& key() const { return key_; }
    const Certificate& certificate() const { return certificate_; }

private:
    Answer dispatch(const CommandApdu& apdu);
    // The selected coin applet's answer, when it has one for this instruction.
    std::optional<Bytes> toSelectedApplet(const CommandApdu& apdu);
    void setSelected(std::optional<Bytes> aid);
    Bytes select(const CommandApdu& apdu);
    Bytes getDeviceData(const CommandApdu& apdu);
    Bytes getData(const CommandApdu& apdu);
    Bytes u2fVersion(const CommandApdu& apdu);
    Bytes verifyPin(const CommandApdu& apdu);
    Bytes virtualPassword(const CommandApdu& apdu);
    Bytes setTimeout(const CommandApdu& apdu);
    Bytes performSecurityOperation(const CommandApdu& apdu);
    Bytes mutualAuthenticate(const CommandApdu& apdu);
    Answer script(const script::Command& command);
    Answer switchMode(const script::SwitchMode& command);
    Bytes updateBegin(const script::UpdateBegin& command);
    Bytes updateBlock(const script::UpdateBlock& command);
    Answer updateCommit(const script::UpdateCommit& command);

    TokenState state_;
    EcKey key_;
    Certificate certificate_;
    // By applet id; reachable while installed and selected.
    std::map<Bytes, std::unique_ptr<CoinApplet>> coinApplets_;

    // Session state, gone with a restart.
    std::optional<Bytes> selected_;
    std::optional<Bytes> serverCertificate_;
    struct Load {
        Bytes aid;
        uint32_t size = 0;
        uint32_t received = 0;
        unsigned nextBlock = 0;
        bool complete = false;
    };
    std::optional<Load> load_;
    struct Update {
        script::UpdateTarget target;
        uint16_t version = 0;
        uint32_t size = 0;
        Bytes image;
        unsigned nextBlock = 0;
    };
    std::optional<Update> update_;
    Bytes logo_;
    unsigned nextLogoBlock_ = 0;
};

}  // namespace vorsim
