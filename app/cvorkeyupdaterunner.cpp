// Firmware, bootloader and Bluetooth update runners.

#include <QDebug>
#include <stdexcept>

#include "cvorkey.h"
#include "devicelock.h"
#include "scriptline.h"

namespace {
// Runs update scripts line by line against a device and turns the outcome into progress and result
// signals. runSystemScript sends each non-blank line while holding a DeviceLock. It throws on a
// send failure or a refused answer, and reports progress through a callback after each accepted
// line. The firmware and bootloader runners share runFirmwareScript, which marks switching near
// the end, and both call firmwareScriptFailed on any exception. The Bluetooth runner starts the
// image scripts from its callback after the first accepted line.
const char kCosScriptFile[] = "cosUpdateScript";
const char kToothScriptFile[] = "bluetoothUpdateScript";
// From this progress on the device restarts at any line, so its departure is expected.
constexpr double kSwitchingThreshold = 0.96;
}  // namespace

void CVorKey::runSystemScript(const VOR_UINT16& deviceID, const std::vector<std::string>& lines,
                              const SystemScriptLog& log,
                              const std::function<void(bool first, float progress)>& onLine) {
    // Blank lines still count in the divisor, so when there are any, the last reported value stays
    // below 0.99; the runners emit 1.0 themselves on success. With 100 lines each step is 0.0099.
    const float step = static_cast<float>(0.99 / lines.size());
    float progress = 0.0f;
    bool first = true;
    // The lock is held for the whole script, including while the callbacks run.
    DeviceLock lock(deviceID);
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        std::string answer;
        if (exchange(deviceID, line, answer) != VOR_RV_OK) throw std::runtime_error("send failed");
        if (!isApduSuccess(answer)) {
            qDebug() << log.error << line.c_str();
            // A throw leaves the loop with no further callback, and the lock is released on the
            // way out.
            throw std::runtime_error("refused");
        }
        progress = progress + step;
        // first is true only for the first accepted line, not for the first line of the list.
        onLine(first, progress);
        first = false;
        qDebug() << log.apdu << line.c_str();
        qDebug() << log.code << answer.c_str();
    }
}

void CVorKey::runFirmwareScript(const VOR_UINT16& deviceID, const SystemScriptLog& log) {
    std::vector<std::string> lines = loadScript(kCosScriptFile, "CosScript List Empty!");
    emit changeCosUpdateProgress(0.0f);
    runSystemScript(deviceID, lines, log, [this](bool, float progress) {
        // With 100 lines the 97th accepted line brings progress to about 0.9603, the first value
        // at or past 0.96, so switching is set before the restart makes the device leave.
        if (static_cast<double>(progress) >= kSwitchingThreshold) setSwitching(true);
        emit changeCosUpdateProgress(progress);
    });
}

void CVorKey::firmwareScriptFailed(const char* logLine) {
    emit isOperatorSuccess(false);
    emit cosUpdateFailedSignal();
    qDebug() << logLine;
    // Undoes a setSwitching(true) that a failed script may have reached past the threshold.
    clearSwitching();
    reevaluatePresence();
}

int CVorKey::CosUpdateScript(const VOR_UINT16& deviceID) {
    try {
        runFirmwareScript(
            deviceID,
            {"CosUpdateScript has error:", "Cos Update Script Apdu:", "Cos Update Script code:"});
        // Only the firmware path disconnects and emits success signals; the bootloader runner
        // reports success by its return value alone.
        disConnect();
        emit isOperatorSuccess(true);
        emit changeCosUpdateProgress(1.0f);
        emit cosUpdateSuccessSignal();
        return 0;
    } catch (...) {
        firmwareScriptFailed("Cos Update Failed!");
        return 1;
    }
}

int CVorKey::BootloaderUpdateScript(const VOR_UINT16& deviceID) {
    try {
        runFirmwareScript(deviceID,
                          {"BootloaderUpdateScript has error:", "bootloader Update Script Apdu:",
                           "bootloader Update Script code:"});
        return 0;
    } catch (...) {
        firmwareScriptFailed("bootloader Update Failed!");
        return 1;
    }
}

int CVorKey::ToothUpdateScript(const VOR_UINT16& deviceID,
                               const std::vector<std::string>& imgScriptList) {
    try {
        std::vector<std::string> lines = loadScript(kToothScriptFile, "ToothScript List Empty!");
        emit changeBlueToothUpdateProgress(0.0f);
        runSystemScript(deviceID, lines,
                        {"ToothUpdateScript has error:", "Blue Tooth Update Script Apdu:",
                         "Blue Tooth Update Script code:"},
                        [this, &imgScriptList](bool first, float progress) {
                            // The images follow once the device has taken the first line.
                            if (first) {
                                emit okIsClick();
                                // Runs inside the script loop, so the device lock of
                                // runSystemScript is still held here.
                                ExcuteImageScriptThread(imgScriptList);
                            }
                            emit changeBlueToothUpdateProgress(progress);
                        });
        emit isOperatorSuccess(true);
        emit changeBlueToothUpdateProgress(1.0f);
    } catch (...) {
        emit isOperatorSuccess(false);
        emit blueToothUpdateFailedSignal();
        qDebug() << "Blue Tooth Update Failed!";
    }
    // Returns 0 after a failure too; the outcome reaches callers only through the signals.
    return 0;
}

bool CVorKey::doCosUpdate() { return CosUpdateScript(currentDevice()) == 0; }

bool CVorKey::doBootloaderUpdate() { return BootloaderUpdateScript(currentDevice()) == 0; }

void CVorKey::doToothUpdate(std::vector<std::string> imgScriptList) {
    ToothUpdateScript(currentDevice(), imgScriptList);
}

void CVorKey::CosUpdateScriptThread(const VOR_UINT16& deviceID) {
    qDebug() << "CosUpdateScriptThread"
             << "Begin";
    // When no worker starts, the failure is reported here; otherwise the return value of
    // CosUpdateScript is not looked at.
    if (!startWorker([this, deviceID] { CosUpdateScript(deviceID); }))
        firmwareScriptFailed("Cos Update Failed!");
    qDebug() << "CosUpdateScriptThread"
             << "End";
}
