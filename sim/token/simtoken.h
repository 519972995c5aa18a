#pragma once
// A simulated token on the simulated bus: the card, the HID paths it shows (one per interface),
// its re-enumeration after mode switches and updates, a record of every APDU it receives and the
// test controls (forced status words, a failure or departure at a script line).
//
// The re-enumeration runs on a thread of the token's own: respond() never blocks on it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "simbus.h"
#include "tokencard.h"
#include "tokenstate.h"

namespace vorsim {

struct TokenOptions {
    TokenState state;
    Counterfeit counterfeit = Counterfeit::None;
    int interfaces = 1;  // HID paths per plug
    Confirmation confirmation = Confirmation::Accept;
    // After answering the command that restarts it, the token waits `leaveDelay` (so the host
    // reads the answer), leaves the bus, and comes back after `returnDelay` under new paths.
    std::chrono::milliseconds leaveDelay{50};
    std::chrono::milliseconds returnDelay{100};
    // Keeps every APDU received, for a test to read; a long demo run keeps none.
    bool keepsReceived = true;
    // The faults its node has from each arrival on, as on a machine that refuses its node.
    FaultPlan faults;
};

struct ReceivedApdu {
    std::string path;
    Bytes bytes;
};

class SimToken : public Responder, public std::enable_shared_from_this<SimToken> {
public:
    // Creates a token and plugs it on the bus in the mode of its state.
    static std::shared_ptr<SimToken> plugNew(TokenOptions options = {}, Bus& bus = Bus::instance());

    explicit SimToken(TokenOptions options = {}, Bus& bus = Bus::instance());
    ~SimToken() override;

    Bytes respond(const std::string& path, const Bytes& command) override;

    // Bus presence. plug() uses fresh paths every time.
    void plug();
    void unplug();
    bool plugged() const;
    std::optional<int> usbId() const;
    std::vector<std::string> paths() const;
    uint16_t productId() const;  // of the current mode
    int plugCount() const;       // plugs so far, re-enumerations included
    // Bounded waits for re-enumeration: true once the token is on the bus in that mode after at
    // least `minPlugCount` plugs (or off the bus), false on time-out.
    bool waitPlugged(TokenMode mode, int minPlugCount, std::chrono::milliseconds timeout) const;
    bool waitUnplugged(std::chrono::milliseconds timeout) const;

    // State, read and changed under the token's lock.
    TokenState state() const;
    void modify(const std::function<void(TokenState&)>& change);
    Bytes certificate() const;  // the encoded device certificate
    const EcKey& key() const;

    // Test controls.
    void setConfirmation(Confirmation confirmation);
    void setReenumerationDelays(std::chrono::milliseconds leave, std::chrono::milliseconds back);
    // Commands whose hex text (either case) starts with `hexPrefix` answer `status` alone and do
    // nothing else, `times` times (-1: until cleared).
    void forceStatus(const std::string& hexPrefix, uint16_t status, int times = -1);
    void clearForcedStatus();
    // Script lines are counted from 1 among the script commands received after the call.
    // The line answers `status` and has no effect.
    void failAtLine(int line, uint16_t status);
    // The token leaves the bus on receiving the line, without answering; it comes back (same
    // mode, new paths) after `returnAfter` when given.
    void unplugAtLine(int line,
                      std::optional<std::chrono::milliseconds> returnAfter = std::nullopt);
    // The token carries the line out and leaves the bus at once, before its answer is read;
    // it comes back after its re-enumeration delay, in the mode the line left it in.
    void loseAnswerAtLine(int line);

    // The answer to the line waits until releaseHold(), the token leaving the bus, or a bound;
    // so a run can be looked at while it stands still. Lines are counted as for failAtLine.
    void holdAtLine(int line);
    void releaseHold();
    bool holding() const;

    // Every APDU received, in order, whatever became of it; std::logic_error when the token
    // was made not to keep them.
    std::vector<ReceivedApdu> received() const;
    std::vector<std::string> receivedHex() const;  // lower case
    void clearReceived();

private:
    // What a restart thread does, in order: wait until the host has read `answerReports`
    // more reports on `path` (when leaving on its own), wait `leave`, take on `mode` and leave
    // the bus, wait `back`, plug again.
    struct Restart {
        bool leaves = true;
        std::string path;
        size_t reportsBefore = 0;
        size_t answerReports = 0;
        std::optional<TokenMode> mode;
        std::chrono::milliseconds leave{0};
        std::chrono::milliseconds back{0};
    };
    void startRestart(Restart restart);  // under mutex_
    static void runRestart(std::weak_ptr<SimToken> weak, Restart restart);

    // Throws unless the token keeps what it received.
    void requireKept() const;

    Bus& bus_;
    const int interfaces_;
    const bool keepsReceived_;
    const FaultPlan faults_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    TokenCard card_;
    std::optional<int> usbId_;
    std::vector<std::string> paths_;
    int plugCount_ = 0;
    std::chrono::milliseconds leaveDelay_;
    std::chrono::milliseconds returnDelay_;
    struct Forced {
        std::string prefix;  // lower case
        uint16_t status;
        int times;
    };
    std::vector<Forced> forced_;
    struct LineFault {
        long line;  // absolute script-command count
        bool unplug;
        bool carriedOut;  // the line takes effect before the token leaves
        uint16_t status;
        std::optional<std::chrono::milliseconds> returnAfter;
    };
    std::vector<LineFault> lineFaults_;
    long scriptLines_ = 0;         // script commands received so far
    std::vector<long> holdLines_;  // absolute script-command counts
    bool holding_ = false;
    long releases_ = 0;
    std::vector<ReceivedApdu> received_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers_;
};

}  // namespace vorsim
