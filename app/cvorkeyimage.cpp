// Device-screen image scripts: APDUs from the caller, sent in order on the caller's thread.

#include <QDebug>
#include <stdexcept>

#include "cvorkey.h"
#include "devicelock.h"

// All the APDUs are sent under one DeviceLock, so no other command can come between them. The
// first send or status failure stops the rest. Failures are only logged, and the caller gets no
// result.
void CVorKey::ExcuteImageScript(const VOR_UINT16& deviceID, const std::vector<std::string>& list) {
    qDebug() << "ExcuteImageScript"
             << "Begin";
    qDebug() << "imageApdu size:" << list.size();
    try {
        DeviceLock lock(deviceID);
        for (const std::string& apdu : list) {
            // An image the server did not supply arrives as an empty text: nothing to draw.
            if (apdu.empty()) continue;
            qDebug() << "imageApdu:" << apdu.c_str();
            std::string answer;
            if (exchange(deviceID, apdu, answer) != VOR_RV_OK) {
                qDebug()
                    << "QDebug:Fail to Excute Image Script, an error occurred in APDU sending.";
                LogToText(m_errorTexts.value("Error03"));
                throw std::runtime_error("send failed");
            }
            qDebug() << "Excute Image Script code:" << answer.c_str();
            // isApduSuccess accepts an answer whose last four digits are "9000" or "905a".
            if (!isApduSuccess(answer)) {
                qDebug() << "Excute Image Script has error:" << answer.c_str();
                throw std::runtime_error("refused");
            }
        }
        qDebug() << "Excute Image Script success!";
    } catch (...) {
        LogToText("ExcuteImageScript" + m_errorTexts.value("Error"));
    }
    qDebug() << "ExcuteImageScript"
             << "End";
}

// Despite its name, this runs on the caller's thread, against the current device.
void CVorKey::ExcuteImageScriptThread(const std::vector<std::string>& imgScriptList) {
    qDebug() << "ExcuteImageScriptThread"
             << "Begin";
    ExcuteImageScript(currentDevice(), imgScriptList);
    qDebug() << "ExcuteImageScriptThread"
             << "End";
}
