#pragma once
// The device side of the U2F-style HID framing on the bus: reassembling the reports the host
// writes into commands, and cutting answers into the reports the host reads.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "simbus.h"

namespace vorsim {

constexpr size_t kDeviceReportSize = 64;  // input reports carry no report id byte
constexpr uint8_t kCmdInit = 0x86;
constexpr uint8_t kCmdMsg = 0x83;
constexpr uint8_t kCmdKeepAlive = 0xBB;

// Reassembles one handle's written reports (report id byte first) into commands.
class CommandAssembler {
public:
    enum class Step { Pending, Init, Command, Ignored };

    Step feed(const Bytes& report);
    // After Step::Command: the reassembled command.
    Bytes takeCommand();
    // After Step::Init: the INIT answer report for the INIT just fed.
    const Bytes& initAnswer() const { return initAnswer_; }

private:
    bool assembling_ = false;
    size_t expected_ = 0;
    uint8_t nextSeq_ = 0;
    uint8_t channel_[4] = {0, 0, 0, 1};
    Bytes command_;
    Bytes initAnswer_;
};

// The reports that carry one answer, with the plan's keep-alives, short reports and announced
// length applied. Answers longer than the 16-bit length field allows are cut to 65,535 bytes.
std::vector<Bytes> answerReports(Bytes answer, const FaultPlan& faults);

}  // namespace vorsim
