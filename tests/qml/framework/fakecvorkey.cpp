/*
 * Every invokable goes through one FakeCalls. Void ones record their name and arguments. Those
 * with a result use answered(), which also records the call and gives the test's answer, or else
 * 0, false or an empty string.
 */
#include "fakecvorkey.h"

FakeCVorKey::FakeCVorKey(QObject* parent) : QObject(parent) {}

// Reads the answer without recording, so reading the property leaves the call log unchanged.
bool FakeCVorKey::getIskeyInsert() const {
    return m_calls.answer(QStringLiteral("getIskeyInsert"), false).toBool();
}

void FakeCVorKey::disConnectThread() { m_calls.record("disConnectThread"); }
void FakeCVorKey::isKeyInsertThread() { m_calls.record("isKeyInsertThread"); }
void FakeCVorKey::isKeyInsert() { m_calls.record("isKeyInsert"); }
void FakeCVorKey::monitorThread() { m_calls.record("monitorThread"); }
// Arguments are logged in order, so args("converDeviceThread") gives [deviceID, isVM2BL].
void FakeCVorKey::converDeviceThread(int deviceID, bool isVM2BL) {
    m_calls.record("converDeviceThread", {deviceID, isVM2BL});
}
int FakeCVorKey::ConvertDevice(int deviceID, bool isVM2BL) {
    return m_calls.answered("ConvertDevice", 0, {deviceID, isVM2BL}).toInt();
}
void FakeCVorKey::doDeviceConvert(bool isVM2BL) { m_calls.record("doDeviceConvert", {isVM2BL}); }
void FakeCVorKey::doCosUpdate() { m_calls.record("doCosUpdate"); }
void FakeCVorKey::doBootloaderUpdate() { m_calls.record("doBootloaderUpdate"); }
// The whole list is logged as a single argument.
void FakeCVorKey::doToothUpdate(const QStringList& imgScriptList) {
    m_calls.record("doToothUpdate", {imgScriptList});
}
void FakeCVorKey::connectDevice() { m_calls.record("connectDevice"); }
void FakeCVorKey::testGetBLCert() { m_calls.record("testGetBLCert"); }
QString FakeCVorKey::getCosversion() {
    return m_calls.answered("getCosversion", QString()).toString();
}
QString FakeCVorKey::getBluetoothversion() {
    return m_calls.answered("getBluetoothversion", QString()).toString();
}
void FakeCVorKey::testGetCosversion() { m_calls.record("testGetCosversion"); }
bool FakeCVorKey::isSelectBootlooaderAppSuccess() {
    return m_calls.answered("isSelectBootlooaderAppSuccess", false).toBool();
}
QString FakeCVorKey::getBootLoaderCurrentState() {
    return m_calls.answered("getBootLoaderCurrentState", QString()).toString();
}
void FakeCVorKey::testGetBootLoaderSN() { m_calls.record("testGetBootLoaderSN"); }
void FakeCVorKey::isSuspend(bool isSwitching) { m_calls.record("isSuspend", {isSwitching}); }
// Logged under "Qt.openUrlExternally" rather than "openUrl", with the address as text, so tests
// check the call by the name the screens use.
void FakeCVorKey::openUrl(const QUrl& url) {
    m_calls.record("Qt.openUrlExternally", {url.toString()});
}
