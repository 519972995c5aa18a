// A verification that ends on the device itself: a node the system refuses to open, or a device
// whose reads fail. Told with the system's reason, never as a counterfeit.

#include <QDebug>
#include <cstring>

#include "appletlistmodel.h"
#include "flowlock.h"

namespace {

const char kOpenRefusedCode[] = "000804";
const char kReadFailedCode[] = "000805";

}  // namespace

bool AppletListModel::isDeviceUnusable() const {
    return m_key.deviceFault().kind != DeviceFault::Kind::None;
}

void AppletListModel::endIfDeviceUnusable(bool& resultSent) {
    const DeviceFault fault = m_key.deviceFault();
    if (fault.kind == DeviceFault::Kind::None) return;
    const bool refused = fault.kind == DeviceFault::Kind::OpenRefused;
    const QString reason = QString::fromLocal8Bit(std::strerror(fault.systemError));
    const QString text =
        m_textMap.value(refused ? QStringLiteral("DeviceLog1") : QStringLiteral("DeviceLog2"))
            .arg(reason);
    qDebug().noquote() << (refused ? "device open refused:" : "device read failed:") << reason;
    {
        std::lock_guard<std::mutex> lock(m_deviceFailureMutex);
        m_deviceFailureText = text;
    }
    m_key.LogToText(text);
    resultSent = true;
    emit changedIsVerifySuccess(false,
                                QString::fromLatin1(refused ? kOpenRefusedCode : kReadFailedCode));
    fail(refused ? "device open refused" : "device read failed");
}

QString AppletListModel::getDeviceFailureText() {
    std::lock_guard<std::mutex> lock(m_deviceFailureMutex);
    return m_deviceFailureText;
}
