/*
 * Simulates the device end of the packet framing: feed turns host reports into INIT answers or
 * whole commands, and answerReports splits an answer into 64-byte device reports. A command starts
 * with a MSG report carrying a 16-bit length and continues with sequence-numbered reports until
 * that many bytes have arrived. The assembler keeps its state between calls.
 */
#include "hidreports.h"

#include <algorithm>

namespace vorsim {

namespace {

// 57 and 59 are what a 64-byte report leaves after 4 channel bytes and the command byte, the first
// packet also losing 2 length bytes.
constexpr size_t kFirstData = 57;
constexpr size_t kContData = 59;
constexpr uint8_t kChannel[4] = {0, 0, 0, 1};

Bytes reportStart(uint8_t commandOrSeq) {
    Bytes r(kChannel, kChannel + 4);
    r.push_back(commandOrSeq);
    return r;
}

Bytes keepAlive() {
    Bytes r = reportStart(kCmdKeepAlive);
    r.insert(r.end(), {0x00, 0x01, 0x01});  // one status byte: still processing
    r.resize(kDeviceReportSize, 0);
    return r;
}

}  // namespace

CommandAssembler::Step CommandAssembler::feed(const Bytes& report) {
    // report id, 4 channel bytes, command or sequence byte
    if (report.size() < 6) return Step::Ignored;
    const uint8_t kind = report[5];
    // The host counts continuation sequence bytes through all eight bits, so while a command
    // is in progress the expected sequence byte wins over a command byte of the same value.
    if (assembling_ && kind == nextSeq_) {
        ++nextSeq_;
        // Bytes past the announced length are dropped. For example, with 100 expected and 57 from
        // the first report, the continuation with sequence 0 adds min(its payload, 43) and
        // completes the command.
        const size_t take = std::min(report.size() - 6, expected_ - command_.size());
        command_.insert(command_.end(), report.begin() + 6, report.begin() + 6 + take);
        assembling_ = command_.size() < expected_;
        return assembling_ ? Step::Pending : Step::Command;
    }
    if (kind == kCmdInit) {
        assembling_ = false;
        std::copy(report.begin() + 1, report.begin() + 5, channel_);
        initAnswer_.assign(channel_, channel_ + 4);
        // 0x00 0x11 announces 17 payload bytes: 8 nonce, 4 channel and 5 version bytes.
        initAnswer_.insert(initAnswer_.end(), {kCmdInit, 0x00, 0x11});
        // nonce echoed (the host may send none), channel granted, protocol 2, version 1.0.0
        Bytes nonce(report.begin() + std::min<size_t>(report.size(), 8), report.end());
        nonce.resize(8, 0);
        initAnswer_.insert(initAnswer_.end(), nonce.begin(), nonce.end());
        initAnswer_.insert(initAnswer_.end(), kChannel, kChannel + 4);
        initAnswer_.insert(initAnswer_.end(), {0x02, 0x01, 0x00, 0x00, 0x00});
        initAnswer_.resize(kDeviceReportSize, 0);
        return Step::Init;
    }
    if (kind == kCmdMsg) {
        if (report.size() < 8) return Step::Ignored;
        // Big-endian length: bytes 0x01 0x2C give 300.
        expected_ = size_t(report[6]) << 8 | report[7];
        command_.assign(report.begin() + 8,
                        report.begin() + 8 + std::min(report.size() - 8, expected_));
        nextSeq_ = 0;
        assembling_ = command_.size() < expected_;
        return assembling_ ? Step::Pending : Step::Command;
    }
    assembling_ = false;  // anything else breaks a command in progress: it is lost
    return Step::Ignored;
}

Bytes CommandAssembler::takeCommand() {
    Bytes out;
    out.swap(command_);
    return out;
}

std::vector<Bytes> answerReports(Bytes answer, const FaultPlan& faults) {
    if (answer.size() > 0xFFFF) answer.resize(0xFFFF);
    const long announced =
        std::clamp<long>(long(answer.size()) + faults.announcedLengthDelta, 0, 0xFFFF);
    std::vector<Bytes> packets;
    Bytes first = reportStart(kCmdMsg);
    first.push_back(uint8_t(announced >> 8));
    first.push_back(uint8_t(announced & 0xFF));
    size_t offset = std::min(answer.size(), kFirstData);
    first.insert(first.end(), answer.begin(), answer.begin() + offset);
    packets.push_back(std::move(first));
    // For a 200-byte answer the first packet takes 57, then sequences 0, 1 and 2 take 59, 59 and
    // 25. The mask keeps the sequence to seven bits.
    for (uint8_t seq = 0; offset < answer.size(); ++seq) {
        Bytes cont = reportStart(seq & 0x7F);
        const size_t take = std::min(answer.size() - offset, kContData);
        cont.insert(cont.end(), answer.begin() + offset, answer.begin() + offset + take);
        offset += take;
        packets.push_back(std::move(cont));
    }

    // Negative keep-alive counts in the plan count as none.
    std::vector<Bytes> reports(size_t(std::max(0, faults.keepAlivesBefore)), keepAlive());
    for (size_t i = 0; i < packets.size(); ++i) {
        if (i > 0)
            reports.insert(reports.end(), size_t(std::max(0, faults.keepAlivesBetween)),
                           keepAlive());
        Bytes& p = packets[i];
        // Padding comes first, so a short-report fault cuts the padded report, not just the
        // payload.
        p.resize(kDeviceReportSize, 0);
        if (faults.shortReportBytes > 0 && size_t(faults.shortReportBytes) < p.size()) {
            p.resize(size_t(faults.shortReportBytes));
        }
        reports.push_back(std::move(p));
    }
    return reports;
}

}  // namespace vorsim
