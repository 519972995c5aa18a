// Mode switch between normal mode and bootloader mode: one server-made APDU, judged by its
// status word.

#include <QDebug>
#include <cstdio>
#include <stdexcept>

#include "cvorkey.h"
#include "devicelock.h"
#include "scriptline.h"

namespace {
// exchange refuses any command of 4102 characters or more, so 4101 is the longest joined text that
// can still be sent.
constexpr size_t kMaxApduText = 4101;
}  // namespace

// Appends every line that readScriptLine yields into one APDU text. It returns false if the file
// cannot be opened, a line cannot be read, the joined text would pass kMaxApduText, or nothing was
// read.
bool CVorKey::readSwitchScript(const std::string& fileName, std::string& apdu) {
    apdu.clear();
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr) {
        error_exit("convertScript open failed.");
        return false;
    }
    bool ok = true;
    std::string line;
    bool atEnd = false;
    while (!atEnd) {
        // Too long a line or joined text is refused whole: it is never cut into another command.
        if (!readScriptLine(file, line, atEnd) || apdu.size() + line.size() > kMaxApduText) {
            qDebug() << "convertScript unreadable or too long";
            ok = false;
            break;
        }
        apdu += line;
    }
    std::fclose(file);
    // A file of empty lines joins to an empty text, and exchange would throw on it, so it is
    // refused here.
    if (ok && apdu.empty()) {
        qDebug() << "convertScript holds no APDU";
        ok = false;
    }
    return ok;
}

// Always returns 0. The outcome is reported only through the signals and the user log. The order
// of steps is: mark switching, read the script, then under the lock prepare and send, and only
// after that judge the answer.
int CVorKey::ConvertDevice(const VOR_UINT16& deviceID, bool isVM2BL) {
    qDebug() << "ConvertDevice"
             << "Begin";
    qDebug() << "isVM2BL:" << (isVM2BL ? "true" : "false");
    setSwitching(true);
    LogToText(m_errorTexts.value("Error9"));
    std::string cancelFlag;
    bool prepared = false;
    try {
        std::string apdu;
        if (!readSwitchScript(isVM2BL ? "vm2blScript" : "bl2vmScript", apdu)) {
            LogToText(m_errorTexts.value("Error10"));
            throw std::runtime_error("script missing");
        }
        qDebug() << "convertApdu:" << apdu.c_str();
        std::string answer;
        VOR_RV rv;
        {
            // Nothing may reach the device between what the preparation read and the switch.
            DeviceLock lock(deviceID);
            // Preparation runs only for the normal-to-bootloader direction, and only if a hook was
            // set. If it returns false, prepared is still false, so the catch block does not call
            // the undo.
            if (isVM2BL && m_switchPreparation && !m_switchPreparation(deviceID))
                throw std::runtime_error("not prepared for the switch");
            // prepared is set only after preparation has passed, so m_switchUndo never runs for a
            // switch that was never prepared.
            prepared = isVM2BL;
            rv = exchange(deviceID, apdu, answer);
        }
        if (rv != VOR_RV_OK) {
            LogToText(m_errorTexts.value("Error01"));
            throw std::runtime_error("send failed");
        }
        qDebug() << "ConverScript code:" << answer.c_str();
        if (answer.size() < 2) throw std::runtime_error("short answer");
        // The last two hex digits are the low byte of the status word. For example, the answer
        // "6aa5" gives "a5", which means the user cancelled. This check comes before the
        // four-digit check, so a two-character answer "a5" also counts as a cancel.
        cancelFlag = answer.substr(answer.size() - 2);
        qDebug() << "cancelFlag:" << cancelFlag.c_str();
        if (isVM2BL && cancelFlag == "a5") {
            qDebug() << "CosUpdateScript User cancel:" << answer.c_str();
            throw std::runtime_error("refused by the user");
        }
        if (answer.size() < 4) throw std::runtime_error("short answer");
        // Only the high byte must be "90": an answer ending "9000" passes, and so does one ending
        // "9012".
        if (answer.compare(answer.size() - 4, 2, "90") != 0) {
            qDebug() << "CosUpdateScript has error:" << answer.c_str();
            throw std::runtime_error("refused");
        }
        LogToText(m_errorTexts.value("Error02"));
        // The switching flag is left set on success; only the failure path clears it.
        disConnect();
        emit isOperatorSuccess(true);
        emit convertDeviceFinishSignal();
    } catch (...) {
        // No answer shows what the device erased: the undo asks the device, while the switch
        // still stands.
        if (prepared && m_switchUndo) m_switchUndo(deviceID);
        // The device stays in its mode: its departure is no longer expected.
        clearSwitching();
        // cancelFlag is still empty if the failure came before the answer was read, so every early
        // failure reports false rather than a cancel.
        if (cancelFlag == "a5")
            emit userCancelSignal();
        else
            emit isOperatorSuccess(false);
        LogToText("ConvertDevice" + m_errorTexts.value("Error"));
        reevaluatePresence();
    }
    qDebug() << "ConvertDevice"
             << "End";
    return 0;
}

void CVorKey::converDeviceThread(const VOR_UINT16& deviceID, bool isVM2BL) {
    qDebug() << "converDeviceThread"
             << "Begin";
    VOR_UINT16 id = deviceID;
    // The id is copied into the closure so the worker does not keep a reference to the caller's
    // argument. If the worker cannot start, ConvertDevice never runs, so the failure is reported
    // here instead.
    if (!startWorker([this, id, isVM2BL] { ConvertDevice(id, isVM2BL); })) {
        emit isOperatorSuccess(false);
        LogToText("ConvertDevice" + m_errorTexts.value("Error"));
    }
    qDebug() << "converDeviceThread"
             << "End";
}

// Either hook may be empty; ConvertDevice checks each one before calling it.
void CVorKey::setSwitchPreparation(SwitchPreparation prepare, SwitchUndo undo) {
    m_switchPreparation = std::move(prepare);
    m_switchUndo = std::move(undo);
}

// Uses the current device, and the switch itself runs on a worker.
void CVorKey::doDeviceConvert(bool isVM2BL) { converDeviceThread(currentDevice(), isVM2BL); }
