#pragma once
// A card behind the simulated bus that answers by plan: the n-th command received, or a command
// text, gets a planned answer; every other command gets the default answer. Every command is
// kept as lower-case hex.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "simbus.h"

struct CardAnswer {
    std::string hex;      // the answer, status word last
    bool unplug = false;  // the card leaves the bus instead of answering
};

class FakeCard : public vorsim::Responder {
public:
    static constexpr uint16_t kVendor = 0x3F7C;
    static constexpr uint16_t kNormalProduct = 0x0891;
    static constexpr uint16_t kBootloaderProduct = 0x0893;

    // Plugs the card at path; returns the usb id.
    static std::shared_ptr<FakeCard> plugNew(const std::string& path,
                                             uint16_t productId = kNormalProduct);

    void setDefault(const std::string& hex);
    void answerAt(int index, CardAnswer answer);  // index counts commands from 0
    void answerTo(const std::string& commandHex, const std::string& answerHex);
    std::vector<std::string> received() const;
    void clearReceived();
    int usbId() const;

    vorsim::Bytes respond(const std::string& path, const vorsim::Bytes& command) override;

private:
    mutable std::mutex m_;
    int usbId_ = 0;
    std::string default_ = "9000";
    std::map<int, CardAnswer> byIndex_;
    std::map<std::string, std::string> byCommand_;
    std::vector<std::string> received_;
};

std::string toHex(const vorsim::Bytes& bytes);
vorsim::Bytes fromHex(const std::string& hex);
