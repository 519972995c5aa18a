// Firmware, bootloader and Bluetooth update runners.

#include <QDebug>
#include <stdexcept>

#include "cvorkey.h"
#include "devicelock.h"
#include "scriptline.h"

namespace {
const char kCosScriptFile[] = "cosUpdateScript";
const char kToothScriptFile[] = "bluetoothUpdateScript";
// From this progress on the device restarts at any line, so its departure is expected.
constexpr double kSwitchingThreshold = 0.96;
}  // namespace

void CVorKey::runSystemScript(const VOR_UINT16& deviceID, const std::vector<std::string>& lines,
                              const char* errorLine, const char* apduLine, const char* codeLine) {
    const float step = static_cast<float>(0.99 / lines.size());
    float progress = 0.0f;
    DeviceLock lock(deviceID);
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        std::string answer;
        if (exchange(deviceID, line, answer) != VOR_RV_OK) throw std::runtime_error("send failed");
        if (!isApduSuccess(answer)) {
            qDebug() << errorLine << line.c_str();
            throw std::runtime_error("refused");
        }
        progress = progress + step;
        if (static_cast<double>(progress) >= kSwitchingThreshold) setSwitching(true);
        emit changeCosUpdateProgress(progress);
        qDebug() << apduLine << line.c_str();
        qDebug() << codeLine << answer.c_str();
    }
}

int CVorKey::CosUpdateScript(const VOR_UINT16& deviceID) {
    try {
        std::vector<std::string> lines = GetScriptFromFile(kCosScriptFile);
        if (!hasScriptLine(lines)) {
            qDebug() << "CosScript List Empty!";
            throw std::runtime_error("no script line");
        }
        emit changeCosUpdateProgress(0.0f);
        runSystemScript(deviceID, lines, "CosUpdateScript has error:", "Cos Update Script Apdu:",
                        "Cos Update Script code:");
        disConnect();
        emit isOperatorSuccess(true);
        emit changeCosUpdateProgress(1.0f);
        emit cosUpdateSuccessSignal();
    } catch (...) {
        emit isOperatorSuccess(false);
        emit cosUpdateFailedSignal();
        qDebug() << "Cos Update Failed!";
        clearSwitching();
        reevaluatePresence();
    }
    return 0;
}

int CVorKey::BootloaderUpdateScript(const VOR_UINT16& deviceID) {
    try {
        std::vector<std::string> lines = GetScriptFromFile(kCosScriptFile);
        if (!hasScriptLine(lines)) {
            qDebug() << "CosScript List Empty!";
            throw std::runtime_error("no script line");
        }
        emit changeCosUpdateProgress(0.0f);
        runSystemScript(deviceID, lines, "BootloaderUpdateScript has error:",
                        "bootloader Update Script Apdu:", "bootloader Update Script code:");
        return 0;
    } catch (...) {
        emit isOperatorSuccess(false);
        emit cosUpdateFailedSignal();
        qDebug() << "bootloader Update Failed!";
        clearSwitching();
        reevaluatePresence();
        return 1;
    }
}

int CVorKey::ToothUpdateScript(const VOR_UINT16& deviceID,
                               const std::vector<std::string>& imgScriptList) {
    try {
        std::vector<std::string> lines = GetScriptFromFile(kToothScriptFile);
        if (!hasScriptLine(lines)) {
            qDebug() << "ToothScript List Empty!";
            throw std::runtime_error("no script line");
        }
        emit changeBlueToothUpdateProgress(0.0f);
        const float step = static_cast<float>(0.99 / lines.size());
        float progress = 0.0f;
        bool first = true;
        DeviceLock lock(deviceID);
        for (const std::string& line : lines) {
            if (line.empty()) continue;
            std::string answer;
            if (exchange(deviceID, line, answer) != VOR_RV_OK)
                throw std::runtime_error("send failed");
            if (!isApduSuccess(answer)) {
                qDebug() << "ToothUpdateScript has error:" << line.c_str();
                throw std::runtime_error("refused");
            }
            if (first) {
                emit okIsClick();
                ExcuteImageScriptThread(imgScriptList);
                first = false;
            }
            progress = progress + step;
            emit changeBlueToothUpdateProgress(progress);
            qDebug() << "Blue Tooth Update Script Apdu:" << line.c_str();
            qDebug() << "Blue Tooth Update Script code:" << answer.c_str();
        }
        emit isOperatorSuccess(true);
        emit changeBlueToothUpdateProgress(1.0f);
    } catch (...) {
        emit isOperatorSuccess(false);
        emit blueToothUpdateFailedSignal();
        qDebug() << "Blue Tooth Update Failed!";
    }
    return 0;
}

void CVorKey::doCosUpdate() { CosUpdateScript(currentDevice()); }

void CVorKey::doBootloaderUpdate() { BootloaderUpdateScript(currentDevice()); }

void CVorKey::doToothUpdate(std::vector<std::string> imgScriptList) {
    ToothUpdateScript(currentDevice(), imgScriptList);
}

void CVorKey::CosUpdateScriptThread(const VOR_UINT16& deviceID) {
    qDebug() << "CosUpdateScriptThread"
             << "Begin";
    startWorker([this, deviceID] { CosUpdateScript(deviceID); });
    qDebug() << "CosUpdateScriptThread"
             << "End";
}
