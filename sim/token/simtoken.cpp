/*
 * Drives a simulated token on a Bus. It plugs and unplugs under fresh HID paths, answers the
 * commands that reach respond() through its TokenCard, and re-enumerates after a card restart on
 * worker threads. All mutable state sits under mutex_, and changed_ wakes waiters on plugging,
 * unplugging and hold releases. respond() applies the test controls in order: a hold on a script
 * line, then a line fault, then a forced status, and only after these does it hand the command to
 * the card. Restart workers hold only a weak pointer, and finished ones are joined on the next
 * restart or in the destructor.
 */
#include "simtoken.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "hidreports.h"
#include "identities.h"

namespace vorsim {

namespace {

// ClonedCertificate pairs the serial's device certificate with a differently seeded key.
// SelfSigned issues a certificate signed by its own new key. None uses deviceKey and
// deviceCertificate of the serial.
TokenCard makeCard(const TokenOptions& options) {
    const std::string& serial = options.state.serial;
    switch (options.counterfeit) {
        case Counterfeit::ClonedCertificate:
            return TokenCard(options.state, EcKey::fromSeed("cloned device key " + serial),
                             deviceCertificate(serial));
        case Counterfeit::SelfSigned: {
            EcKey key = EcKey::fromSeed("counterfeit device key " + serial);
            Certificate cert =
                issueCertificate(serial, CertificateRole::Device, key.publicPoint(), key);
            return TokenCard(options.state, std::move(key), std::move(cert));
        }
        case Counterfeit::None:
            break;
    }
    return TokenCard(options.state, deviceKey(serial), deviceCertificate(serial));
}

// Converts through unsigned char, since std::tolower on a negative char is undefined.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The status word as two bytes, high byte first: 6985 gives 69 85.
Bytes statusOnly(uint16_t status) {
    return {static_cast<uint8_t>(status >> 8), static_cast<uint8_t>(status)};
}

// How long a leaving token waits at most for the host to read the answer that precedes it.
constexpr std::chrono::seconds kAnswerReadBound{2};
// A held line is answered after this at the latest, so a forgotten release stalls no host.
constexpr std::chrono::seconds kHoldBound{120};

}  // namespace

// plug() calls shared_from_this, so it can only run once a shared_ptr owns the token, never inside
// the constructor.
std::shared_ptr<SimToken> SimToken::plugNew(TokenOptions options, Bus& bus) {
    auto token = std::make_shared<SimToken>(std::move(options), bus);
    token->plug();
    return token;
}

// An interface count below 1 is raised to 1, so every plug shows at least one path.
SimToken::SimToken(TokenOptions options, Bus& bus)
    : bus_(bus),
      interfaces_(std::max(1, options.interfaces)),
      keepsReceived_(options.keepsReceived),
      faults_(options.faults),
      card_(makeCard(options)),
      leaveDelay_(options.leaveDelay),
      returnDelay_(options.returnDelay) {
    card_.confirmation = options.confirmation;
}

SimToken::~SimToken() {
    // No restart thread holds a reference now, so each ends at its next step. One of them may
    // be the thread running this destructor: it ends right after, touching nothing.
    for (auto& w : workers_) {
        // Joining its own thread throws resource_deadlock_would_occur, so a restart thread that
        // dropped the last reference detaches itself instead.
        if (w.thread.get_id() == std::this_thread::get_id()) {
            w.thread.detach();
        } else if (w.thread.joinable()) {
            w.thread.join();
        }
    }
}

void SimToken::plug() {
    std::vector<std::string> paths;
    uint16_t product = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A token already on the bus is not plugged a second time. An id that the bus no longer
        // knows is dropped first.
        if (usbId_ && bus_.isPlugged(*usbId_)) return;
        usbId_.reset();  // a bus reset took it off
        // Paths carry the number of the coming plug, so each plug shows new ones: serial X on its
        // second plug with two interfaces gives vorsim-token/X/2/0 and vorsim-token/X/2/1.
        const int plugNumber = plugCount_ + 1;
        for (int i = 0; i < interfaces_; ++i) {
            paths.push_back("vorsim-token/" + card_.state().serial + "/" +
                            std::to_string(plugNumber) + "/" + std::to_string(i));
        }
        paths_ = paths;
        product = card_.state().mode == TokenMode::Normal ? kNormalProductId : kBootloaderProductId;
    }
    // The bus call runs without mutex_ held. usbId_ and plugCount_ are set only after it returns,
    // so no waiter sees an id that the bus has not handed out.
    const int id = bus_.plug(kTokenVendorId, product, paths, shared_from_this(), faults_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        usbId_ = id;
        ++plugCount_;
    }
    changed_.notify_all();
}

void SimToken::unplug() {
    std::optional<int> id;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The id is taken under the lock, so only one caller unplugs it; a second call finds
        // nothing to unplug.
        id.swap(usbId_);
    }
    if (id) bus_.unplug(*id);
    changed_.notify_all();
}

bool SimToken::plugged() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return usbId_.has_value();
}

std::optional<int> SimToken::usbId() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return usbId_;
}

std::vector<std::string> SimToken::paths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // paths_ keeps the list of the last plug, but it is reported only while the token is plugged.
    return usbId_ ? paths_ : std::vector<std::string>{};
}

uint16_t SimToken::productId() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return card_.state().mode == TokenMode::Normal ? kNormalProductId : kBootloaderProductId;
}

int SimToken::plugCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return plugCount_;
}

bool SimToken::waitPlugged(TokenMode mode, int minPlugCount,
                           std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked under the lock before the first wait, so a plug that landed earlier
    // still counts.
    return changed_.wait_for(lock, timeout, [&] {
        return usbId_ && card_.state().mode == mode && plugCount_ >= minPlugCount;
    });
}

bool SimToken::waitUnplugged(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return !usbId_; });
}

TokenState SimToken::state() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return card_.state();
}

void SimToken::modify(const std::function<void(TokenState&)>& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change(card_.state());
}

Bytes SimToken::certificate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return card_.certificate().encode();
}

const EcKey& SimToken::key() const { return card_.key(); }  // never changes after construction

void SimToken::setConfirmation(Confirmation confirmation) {
    std::lock_guard<std::mutex> lock(mutex_);
    card_.confirmation = confirmation;
}

void SimToken::setReenumerationDelays(std::chrono::milliseconds leave,
                                      std::chrono::milliseconds back) {
    std::lock_guard<std::mutex> lock(mutex_);
    leaveDelay_ = leave;
    returnDelay_ = back;
}

void SimToken::forceStatus(const std::string& hexPrefix, uint16_t status, int times) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Prefixes are stored in lower case so they can be compared directly with the lower-case hex
    // of each command.
    forced_.push_back(Forced{lower(hexPrefix), status, times});
}

void SimToken::clearForcedStatus() {
    std::lock_guard<std::mutex> lock(mutex_);
    forced_.clear();
}

void SimToken::failAtLine(int line, uint16_t status) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Lines count on from the script commands seen so far: after 10 of them, failAtLine(3) fires
    // on the 13th.
    lineFaults_.push_back(LineFault{scriptLines_ + line, false, false, status, std::nullopt});
}

void SimToken::unplugAtLine(int line, std::optional<std::chrono::milliseconds> returnAfter) {
    std::lock_guard<std::mutex> lock(mutex_);
    lineFaults_.push_back(LineFault{scriptLines_ + line, true, false, 0, returnAfter});
}

void SimToken::loseAnswerAtLine(int line) {
    std::lock_guard<std::mutex> lock(mutex_);
    // carriedOut makes the card run the command before the token leaves. The return delay is read
    // now, so a later setReenumerationDelays does not change it.
    lineFaults_.push_back(LineFault{scriptLines_ + line, true, true, 0, returnDelay_});
}

void SimToken::holdAtLine(int line) {
    std::lock_guard<std::mutex> lock(mutex_);
    holdLines_.push_back(scriptLines_ + line);
}

void SimToken::releaseHold() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A waiting hold compares against the count it started with, so a release made before that
        // hold began cannot free it.
        ++releases_;
    }
    changed_.notify_all();
}

bool SimToken::holding() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return holding_;
}

std::vector<ReceivedApdu> SimToken::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    requireKept();
    return received_;
}

std::vector<std::string> SimToken::receivedHex() const {
    std::lock_guard<std::mutex> lock(mutex_);
    requireKept();
    std::vector<std::string> out;
    for (const auto& r : received_) out.push_back(toHex(r.bytes));
    return out;
}

// An empty record read from a token that keeps none would pass any test that expects none.
void SimToken::requireKept() const {
    if (!keepsReceived_)
        throw std::logic_error("the token keeps no record of the APDUs it received");
}

void SimToken::clearReceived() {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
}

Bytes SimToken::respond(const std::string& path, const Bytes& command) {
    std::optional<int> leaveNow;  // set when the token leaves without answering
    Bytes answer;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The command is recorded before any control applies, so forced, failed, held and lost
        // commands appear in the record too.
        if (keepsReceived_) received_.push_back(ReceivedApdu{path, command});

        std::optional<LineFault> lineFault;
        const auto apdu = CommandApdu::parse(command);
        // Only script commands advance the line count; other APDUs and unparsable bytes leave it
        // as it is.
        if (apdu && script::isScriptCommand(*apdu)) {
            ++scriptLines_;
            const auto hold = std::find(holdLines_.begin(), holdLines_.end(), scriptLines_);
            if (hold != holdLines_.end()) {
                holdLines_.erase(hold);
                holding_ = true;
                const long released = releases_;
                // wait_for gives up mutex_ while it waits, so releaseHold, unplug and the readers
                // can run. The wait ends on a release, on the token leaving, or after kHoldBound.
                changed_.wait_for(lock, kHoldBound,
                                  [&] { return releases_ != released || !usbId_; });
                holding_ = false;
                // A token pulled during the hold answers empty bytes, and any fault for this line
                // stays unconsumed.
                if (!usbId_) return {};
            }
            const auto it =
                std::find_if(lineFaults_.begin(), lineFaults_.end(),
                             [&](const LineFault& f) { return f.line == scriptLines_; });
            if (it != lineFaults_.end()) {
                // A line fault fires once; it is copied and erased from the list.
                lineFault = *it;
                lineFaults_.erase(it);
            }
        }
        if (lineFault && lineFault->unplug) {
            // For loseAnswerAtLine, the card runs the command and, if it asks for a restart,
            // restarts in place, because the token is leaving anyway.
            if (lineFault->carriedOut) {
                const TokenCard::Answer a = card_.process(command);
                if (a.restartInto) card_.restart(*a.restartInto);
            }
            // usbId_ is cleared under the lock, so later calls already see the token gone; the bus
            // unplug happens after the lock is released.
            leaveNow.swap(usbId_);
            if (lineFault->returnAfter) {
                // With leaves false, the worker skips the leaving phase and only waits before
                // plugging again, in whatever mode the card is now in.
                Restart back;
                back.leaves = false;
                back.back = *lineFault->returnAfter;
                startRestart(back);
            }
        } else if (lineFault) {
            // For failAtLine, the answer is the status alone, and the card never sees the command.
            answer = statusOnly(lineFault->status);
        } else {
            const std::string hex = toHex(command);
            const auto forced = std::find_if(forced_.begin(), forced_.end(), [&](const Forced& f) {
                // If the command's hex is shorter than the prefix, compare returns nonzero, so a
                // prefix longer than the command never matches.
                return hex.compare(0, f.prefix.size(), f.prefix) == 0;
            });
            if (forced != forced_.end()) {
                answer = statusOnly(forced->status);
                // A count of -1 never reaches zero, so that entry stays until cleared; a count of
                // 2 is erased after its second match.
                if (forced->times > 0 && --forced->times == 0) forced_.erase(forced);
            } else {
                TokenCard::Answer a = card_.process(command);
                answer = std::move(a.bytes);
                // The restart goes to a worker, so this answer is returned and read by the host
                // before the token leaves.
                if (a.restartInto && usbId_) {
                    Restart restart;
                    restart.path = path;
                    // The worker waits until the bus has counted this many reports read on the
                    // path: those read before now plus those this answer will fill.
                    restart.reportsBefore = bus_.reportsReadCount(path);
                    restart.answerReports = answerReports(answer, bus_.faultsOf(*usbId_)).size();
                    restart.mode = a.restartInto;
                    restart.leave = leaveDelay_;
                    restart.back = returnDelay_;
                    startRestart(std::move(restart));
                } else if (a.restartInto) {
                    card_.restart(*a.restartInto);  // off the bus already: restart in place
                }
            }
        }
    }
    // The unplug runs outside the lock, and waiters are woken afterwards; the host receives an
    // empty answer.
    if (leaveNow) {
        bus_.unplug(*leaveNow);
        changed_.notify_all();
    }
    return answer;
}

void SimToken::startRestart(Restart restart) {
    // Finished workers are joined here, so they do not pile up over a long run.
    workers_.erase(std::remove_if(workers_.begin(), workers_.end(),
                                  [](Worker& w) {
                                      if (!w.done->load()) return false;
                                      w.thread.join();
                                      return true;
                                  }),
                   workers_.end());
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The weak pointer keeps the worker from holding a dropped token alive. done is shared so the
    // token can tell when the thread has finished.
    std::weak_ptr<SimToken> weak = weak_from_this();
    workers_.push_back(Worker{std::thread([weak, restart = std::move(restart), done] {
                                  runRestart(weak, restart);
                                  done->store(true);
                              }),
                              done});
}

void SimToken::runRestart(std::weak_ptr<SimToken> weak, Restart restart) {
    if (restart.leaves) {
        auto self = weak.lock();
        if (!self) return;
        // The wait is bounded by kAnswerReadBound, so a host that never reads the answer does not
        // stall the restart.
        const auto deadline = std::chrono::steady_clock::now() + kAnswerReadBound;
        const size_t wanted = restart.reportsBefore + restart.answerReports;
        // The host must have the answer before the device goes; the bus tells when it has.
        // Pulled meanwhile, it has no answer left to read.
        while (self->plugged() && self->bus_.reportsReadCount(restart.path) < wanted &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The leave delay still runs after the reads complete, as the options describe.
        std::this_thread::sleep_for(restart.leave);
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            // The card restarts before the unplug, so the next plug already shows the product id
            // of the new mode.
            if (restart.mode) self->card_.restart(*restart.mode);
        }
        self->unplug();
    }
    std::this_thread::sleep_for(restart.back);
    // The token plugs again only if it still exists, under a new plug number and new paths.
    if (auto self = weak.lock()) self->plug();
}

}  // namespace vorsim
