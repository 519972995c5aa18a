// Applet script runners: install, update and uninstall.

#include <QDebug>
#include <iostream>
#include <stdexcept>

#include "cvorkey.h"
#include "devicelock.h"
#include "scriptline.h"

namespace {
// File names handed to GetScriptFromFile.
const char kInstallScriptFile[] = "installScript";
const char kDeleteScriptFile[] = "deleteScript";
const char kInstallEmptyLog[] = "installScript List Empty!";
}  // namespace

// Throws instead of returning empty, so each runner's catch block reports the generic failure and
// progress -1.
std::vector<std::string> CVorKey::loadScript(const char* fileName, const char* emptyLog) {
    std::vector<std::string> lines = GetScriptFromFile(fileName);
    if (!hasScriptLine(lines)) {
        qDebug() << emptyLog;
        throw std::runtime_error("no script line");
    }
    return lines;
}

void CVorKey::runAppletScript(const VOR_UINT16& deviceID, const std::vector<std::string>& lines,
                              const DisplayKeyInfo& info, double span, const char* name) {
    // Divides span by every line, empty ones included. Example: span 0.97 over 10 lines, one of
    // them empty, gives steps of 0.097, so progress reaches 0.873 before the caller's final 1.0.
    const float step = static_cast<float>(span / lines.size());
    float progress = 0.0f;
    bool firstSent = true;
    // Held for the whole script, so no other exchange with this device interleaves with its lines;
    // leaving by an exception releases it too.
    DeviceLock lock(deviceID);
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        std::string answer;
        // A failed send and a refused answer both throw into the caller's catch, which emits -1
        // and the generic error text.
        if (exchange(deviceID, line, answer) != VOR_RV_OK) {
            LogToText(m_errorTexts.value("Error51") + info.appName + m_errorTexts.value("Error52"));
            throw std::runtime_error("send failed");
        }
        // The answer to the first line sent is not judged.
        if (!firstSent && !isApduSuccess(answer)) {
            qDebug() << name << " has error:" << line.c_str();
            LogToText(info.appName + m_errorTexts.value("Error6"));
            throw std::runtime_error("refused");
        }
        // Cleared only after a line was actually sent, since skipped empty lines do not count as
        // the first.
        firstSent = false;
        progress = progress + step;
        emit changeProgress(progress);
        qDebug() << "Install Script Apdu:" << line.c_str();
        qDebug() << "Install Script code:" << answer.c_str();
    }
}

// installApplet's result is dropped; the return value is always 0.
int CVorKey::InstallScript(const VOR_UINT16& deviceID, const DisplayKeyInfo& info) {
    installApplet(deviceID, info);
    return 0;
}

bool CVorKey::installApplet(const VOR_UINT16& deviceID, const DisplayKeyInfo& info) {
    qDebug() << "InstallScript"
             << "Begin";
    LogToText(info.appName + m_errorTexts.value("Error4"));
    bool installed = false;
    try {
        std::vector<std::string> lines = loadScript(kInstallScriptFile, kInstallEmptyLog);
        emit changeProgress(0.0f);
        // The script takes progress up to at most 0.97; the final step to 1.0 is emitted only
        // after every line succeeded.
        runAppletScript(deviceID, lines, info, 0.97, "InstallScript");
        LogToText(info.appName + m_errorTexts.value("Error7") + info.version);
        emit changeProgress(1.0f);
        installed = true;
        qDebug() << "InstallScript"
                 << "End";
    } catch (...) {
        // -1 tells the interface the run failed, whichever step threw.
        emit changeProgress(-1.0f);
        LogToText("InstallScript" + m_errorTexts.value("Error"));
    }
    return installed;
}

int CVorKey::UpdateScript(const VOR_UINT16& deviceID, const DisplayKeyInfo& info) {
    qDebug() << "UpdateScript"
             << "Begin";
    LogToText(info.appName + m_errorTexts.value("Error4"));
    try {
        // The update runs the install script, with the same empty-script check and log line.
        std::vector<std::string> lines = loadScript(kInstallScriptFile, kInstallEmptyLog);
        emit changeProgress(0.0f);
        // Same runner as install, with a smaller span of 0.9 before the final 1.0.
        runAppletScript(deviceID, lines, info, 0.9, "UpdateScript");
        emit changeProgress(1.0f);
        LogToText(info.appName + m_errorTexts.value("Error7") + info.version);
        qDebug() << "UpdateScript"
                 << "End";
    } catch (...) {
        emit changeProgress(-1.0f);
        LogToText("UpdateScript" + m_errorTexts.value("Error"));
    }
    return 0;
}

int CVorKey::DeleteScript(const VOR_UINT16& deviceID, const DisplayKeyInfo& info) {
    qDebug() << "DeleteScript"
             << "Begin";
    LogToText(info.appName + m_errorTexts.value("Error1"));
    try {
        // Only the last line that carries an APDU is sent; any earlier lines in the file are never
        // sent.
        std::vector<std::string> lines = GetScriptFromFile(kDeleteScriptFile);
        // The last line that carries an APDU; a final line feed must not make it an empty one.
        const std::string* last = nullptr;
        for (const std::string& line : lines)
            if (!line.empty()) last = &line;
        if (last == nullptr) {
            qDebug() << "deleteScript List Empty!";
            throw std::runtime_error("no script line");
        }
        // Set to the halfway point before the single exchange, since there is no per-line
        // progress.
        emit changeProgress(0.5f);
        std::string answer;
        if (exchange(deviceID, *last, answer) != VOR_RV_OK) {
            LogToText(m_errorTexts.value("Error21") + info.appName + m_errorTexts.value("Error22"));
            throw std::runtime_error("send failed");
        }
        // Unlike the applet script runner, the single answer is always judged.
        if (!isApduSuccess(answer)) {
            qDebug() << "DeleteScript"
                     << " has error:" << last->c_str();
            throw std::runtime_error("refused");
        }
        emit changeProgress(1.0f);
        LogToText(info.appName + m_errorTexts.value("Error3"));
        emit changeProgress(-1.0f);
        std::cout << answer << std::endl;
        qDebug() << "DeleteScript"
                 << "End";
    } catch (...) {
        emit changeProgress(-1.0f);
        LogToText("DeleteScript" + m_errorTexts.value("Error"));
    }
    return 0;
}

void CVorKey::InstallScriptThread(const VOR_UINT16& deviceID, const DisplayKeyInfo& info) {
    qDebug() << "InstallScriptThread"
             << "Begin";
    // The lambda captures deviceID and info by value, because the references passed in need not
    // outlive this call.
    if (!startWorker([this, deviceID, info] { InstallScript(deviceID, info); }))
        runnerNotStarted("InstallScript");
    qDebug() << "InstallScriptThread"
             << "End";
}

void CVorKey::UpdateScriptThread(const VOR_UINT16& deviceID, const DisplayKeyInfo& info) {
    qDebug() << "UpdateScriptThread"
             << "Begin";
    if (!startWorker([this, deviceID, info] { UpdateScript(deviceID, info); }))
        runnerNotStarted("UpdateScript");
    qDebug() << "UpdateScriptThread"
             << "End";
}

void CVorKey::DeleteScriptThread(const VOR_UINT16& deviceID, const DisplayKeyInfo& info) {
    qDebug() << "DeleteScriptThread"
             << "Begin";
    if (!startWorker([this, deviceID, info] { DeleteScript(deviceID, info); }))
        runnerNotStarted("DeleteScript");
    qDebug() << "DeleteScriptThread"
             << "End";
}

// Gives the same end a failed run shows: progress -1 and the runner's name with the generic error
// text.
void CVorKey::runnerNotStarted(const char* runner) {
    emit changeProgress(-1.0f);
    LogToText(runner + m_errorTexts.value("Error"));
}
