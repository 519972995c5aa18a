// Device verification with the update server, the secure pipe that opens every server
// exchange, the image request and the version checks.

#include <QDebug>
#include <cstdlib>
#include <stdexcept>

#include "appletlistmodel.h"
#include "flowlock.h"
#include "grpclient.h"

namespace {

// The device-screen pictures every verification fetches.
const std::vector<int32_t> kImageNumbers = {1,  2,  11, 12, 13, 19, 21, 22, 23, 30, 31, 32,
                                            33, 34, 81, 82, 83, 91, 92, 40, 41, 42, 43};

// Reads a whole number from the start of a text, as the version checks compare them:
// leading blanks and a sign, then decimal digits; 0 when there are none.
long leadingNumber(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

const char* boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

// Joins the busy state instead of being refused, connects the device, then runs verifyDevice
// through runInPlace; the second callable is the failure path handed to runInPlace, and it sends
// the same failure result verifyDevice would, so the start screen is answered either way.
void AppletListModel::verifyDeviceThread() {
    // A device's arrival is never refused: its verification runs in the busy state, after what
    // holds the workflow lock.
    BusyPlace place = m_key.busy().join();
    // Connected before the verification starts, so every read of m_key in runVerification goes to
    // the device that arrived.
    m_key.connectDevice();
    runInPlace(
        "verifyDeviceThread", std::move(place), [this] { verifyDevice(); },
        [this] {
            logFailure("verifyDevice");
            emit changedIsVerifySuccess(false, verificationFailureCode());
        });
}

// Always ends with changedIsverifying(false), as its catch takes every std::exception. lockFlow
// waits up to kFlowWait (120 s) and throws when another workflow still holds the flow mutex; that
// lands in the same catch, and the unique_lock releases the mutex on return. resultSent records
// whether a result was already emitted, so a failure after it is not reported twice.
void AppletListModel::verifyDevice() {
    emit changedIsverifying(true);
    qDebug().noquote() << "verifyDevice ";
    // Deferred, so that a time-out in lockFlow throws inside the try rather than from the
    // constructor.
    std::unique_lock<FlowMutex> flow(m_flowMutex, std::defer_lock);
    bool resultSent = false;
    try {
        lockFlow(flow);
        runVerification(resultSent);
    } catch (const std::exception& e) {
        qDebug().noquote() << "verifyDevice failed:" << e.what();
        m_isVerifySuccess = false;
        logFailure("verifyDevice");
        // Every failed verification ends with a result, so the start screen never waits on.
        if (!resultSent) emit changedIsVerifySuccess(false, verificationFailureCode());
    }
    qDebug().noquote() << "verify res:" << boolText(m_isVerifySuccess);
    emit changedIsverifying(false);
}

// Runs with the flow mutex held. Each step that reads the device is followed by a fault check,
// which emits a result and throws when the device itself failed. A refused image request also
// throws out of here, to be reported by the caller's catch.
void AppletListModel::runVerification(bool& resultSent) {
    // Per-device state is cleared first, so nothing from the previous device's verification
    // remains.
    keyVersionMap.clear();
    m_verifyFailureCode.clear();
    // Returns at once when the key reports no fault; otherwise sets resultSent, emits the failure
    // and throws through fail.
    endIfDeviceUnusable(resultSent);

    // Sets m_isVmstatus and m_envType, which decide below whether the serial and certificate come
    // from the bootloader or the normal firmware.
    noteDeviceMode(m_key.IsBootLoader());
    emit m_key.changedIsBootLoaderState(m_isVmstatus);

    m_keySN = m_isVmstatus ? m_key.GetBootLoaderSN() : m_key.GetDeviceInfo().serialNumber;
    qDebug().noquote() << "m_keySN:" << QString::fromStdString(m_keySN);
    // The serial read may itself have failed on the device, so the check repeats.
    endIfDeviceUnusable(resultSent);

    // Cleared before the two checks so that only this verification's answers can set it; each
    // check sets it when the server offers a newer version.
    m_isUpdateOffered = false;
    emit isCosNeedUpdateSignal(isCosNeedUpdate());
    emit isBlueToothNeedUpdateSignal(isBlueToothNeedUpdate());

    // openPipe returns false instead of throwing; for a missing serial, certificate or receipt it
    // has already emitted its own code.
    m_isVerifySuccess = openPipe(true);
    // A fault is checked first, so a device whose reads failed is reported with the system's
    // reason rather than as a pipe failure.
    if (!m_isVerifySuccess) endIfDeviceUnusable(resultSent);
    fetchImageScripts();
    qDebug().noquote() << "Device m_isVmstatus =>" << boolText(m_isVmstatus) << "m_envType =>"
                       << static_cast<int>(m_envType);

    // fail throws, so everything below runs only when the pipe was opened.
    if (!m_isVerifySuccess) {
        qDebug().noquote() << "m_serverApps get failed.";
        resultSent = true;
        emit changedIsVerifySuccess(false, verificationFailureCode());
        fail("verifying pipe failed");
    }

    qDebug().noquote() << "verify success!";
    m_key.LogToText(m_textMap.value(QStringLiteral("AppLog5")));
    // Read after the pipe succeeds; readServerApps and the Bluetooth check send it to the server.
    m_hardwareModel = m_key.GetHardwareModle();
    readServerApps(m_keySN);
    // Set before the emit, so a failure in runRecovery afterwards sends no second result.
    resultSent = true;
    emit changedIsVerifySuccess(true, "000000");
    m_isShowUpdateTip = true;
    // A device that came back to normal mode by any road gets its erased applets back.
    if (!m_isVmstatus) runRecovery(m_keySN, true);
}

// The dotted firmware version goes with the request. An answer replaces the offer, even with an
// empty one; with no answer the previous offer stays and the log says the server could not be
// reached.
void AppletListModel::readServerApps(const std::string& serial) {
    bool answered = false;
    AppletInfoMap offer = m_grpcClient->getAppid(
        m_hardwareModel, serial, ShowCosCersionDot(m_key.getCosversion()), &answered);
    if (answered) {
        m_serverApps = std::move(offer);
        return;
    }
    // The rows and the reinstalls keep what the server offered when it last answered.
    m_key.LogToText(m_textMap.value(QStringLiteral("ServerLog1")));
}

// Only the transport failure code is kept, and the last one noted wins; m_verifyFailureCode is
// cleared at the start of each verification.
void AppletListModel::noteServerFailure(const std::string& code) {
    if (code == kServerCodeTransportFailure) m_verifyFailureCode = code;
}

// With nothing noted the generic failure code is used; after an unreachable server the transport
// code is reported instead.
QString AppletListModel::verificationFailureCode() const {
    return m_verifyFailureCode.empty() ? QStringLiteral("000803")
                                       : QString::fromStdString(m_verifyFailureCode);
}

// Takes the flow mutex for a caller outside a workflow, with the full kFlowWait; a time-out
// returns false like any failed pipe, and the lock is released on return.
bool AppletListModel::establishSecurePipe(bool isVerify) {
    std::unique_lock<FlowMutex> flow(m_flowMutex, std::defer_lock);
    try {
        lockFlow(flow);
    } catch (const std::exception& e) {
        qDebug().noquote() << "establishSecurePipe:" << e.what();
        logFailure("establishSecurePipe");
        return false;
    }
    return openPipe(isVerify);
}

// Expects the flow mutex to be held. Reads the certificate for the current environment, asks the
// server for its certificate as a VERIFY or MANAGE request, has the device form a receipt from the
// server certificate and key, and sends that receipt back under the session ID. The session ID and
// key_recipt stay for the script and image requests that follow. Every failure is thrown inside
// the try and comes back as false.
bool AppletListModel::openPipe(bool isVerify) {
    // Cleared first, so a pipe that fails before a new receipt never leaves the previous receipt
    // for later requests.
    key_recipt.clear();
    m_keyCert =
        m_envType == vorlanewallet::VM ? m_key.GetDeviceCert() : m_key.GetBootLoaderDeviceCert();
    qDebug().noquote() << "m_keyCert:" << QString::fromStdString(m_keyCert)
                       << "m_envType:" << static_cast<int>(m_envType);
    try {
        // Checked only when verifying; for a MANAGE pipe, getServeCertInfo itself returns a
        // default record without asking the server.
        if (isVerify && (m_keySN.empty() || m_keyCert.empty())) {
            qDebug().noquote() << "key SN Cert get failed.";
            // Only a device that answered without them is told as counterfeit.
            if (isDeviceUnusable()) fail("device unusable");
            emit changedIsVerifySuccess(false, "000802");
            fail("no serial number or certificate");
        }
        m_serverServerCertInfo = m_grpcClient->getServeCertInfo(
            m_keySN, m_keyCert,
            isVerify ? vorlanewallet::ServerCertRequest_RequestType_VERIFY
                     : vorlanewallet::ServerCertRequest_RequestType_MANAGE,
            m_envType);
        // noteServerFailure keeps only a transport failure, for the verification's failure code.
        if (m_serverServerCertInfo.code != kServerCodeSuccess) {
            qDebug().noquote() << "m_serverServerCertInfo get failed.";
            noteServerFailure(m_serverServerCertInfo.code);
            fail("server certificate refused");
        }
        key_recipt = m_key.GetRecipt(m_serverServerCertInfo.serveCert,
                                     m_serverServerCertInfo.pubKey, m_envType);
        if (isVerify && key_recipt.empty()) {
            qDebug().noquote() << "key_recipt get failed.";
            if (isDeviceUnusable()) fail("device unusable");
            emit changedIsVerifySuccess(false, "000801");
            fail("no receipt");
        }
        m_serverVerifyInfo = m_grpcClient->getVerifyReciptInfo(m_serverServerCertInfo.sessionID,
                                                               m_keySN, key_recipt, m_envType);
        // Only the server's success code returns true; every other path throws into the catch
        // below.
        if (m_serverVerifyInfo.code == kServerCodeSuccess) return true;
        qDebug().noquote() << "m_serverVerifyInfo get failed.";
        noteServerFailure(m_serverVerifyInfo.code);
        fail("receipt refused");
    } catch (const std::exception& e) {
        qDebug().noquote() << "establishSecurePipe:" << e.what();
        logFailure("establishSecurePipe");
        return false;
    }
}

// Runs the image request on a worker thread, off the calling thread.
void AppletListModel::getImageScriptThread() {
    m_workers.start([this] { getImageScript(); });
}

// Waits for any running workflow; a failure is only logged, and no signal is sent.
void AppletListModel::getImageScript() {
    std::unique_lock<FlowMutex> flow(m_flowMutex, std::defer_lock);
    try {
        lockFlow(flow);
        fetchImageScripts();
    } catch (const std::exception& e) {
        qDebug().noquote() << "getImageScript:" << e.what();
    }
}

// Opens a fresh MANAGE pipe so the request carries a current session and receipt. A failed pipe
// returns quietly, while a refused request throws to the caller; the pictures land in
// m_serverImageScriptMapInfo.
void AppletListModel::fetchImageScripts() {
    if (!openPipe(false)) return;
    m_serverImageScriptMapInfo = m_grpcClient->getImageScript(
        m_serverServerCertInfo.sessionID, m_keySN, kImageNumbers, key_recipt, m_envType);
    if (m_serverImageScriptMapInfo.code != kServerCodeSuccess) {
        qDebug().noquote() << "m_serverImageScriptMapInfo get failed.";
        noteServerFailure(m_serverImageScriptMapInfo.code);
        fail("image request refused");
    }
}

// Written under m_versionMutex because the GUI getters below read these strings from another
// thread.
void AppletListModel::storeVersionText(std::string& field, std::string text) {
    std::lock_guard<std::mutex> lock(m_versionMutex);
    field = std::move(text);
}

// Stores the server's answer under the mutex before anything can fail, so getCosVersionDesp has
// the description even when the device read fails. Both versions become leading numbers: a
// dot-free server version "20301" against a device version "20205" gives 20205 < 20301, so an
// update is offered. In bootloader mode fail throws, and the catch reports an update as needed.
bool AppletListModel::isCosNeedUpdate() {
    try {
        const NewestVersionResult offered =
            m_grpcClient->getCosVersionInfo(m_keySN, vorlanewallet::VM);
        {
            std::lock_guard<std::mutex> lock(m_versionMutex);
            m_serverCosVersionInfo = offered;
        }
        if (offered.code != kServerCodeSuccess) {
            qDebug().noquote() << "m_serverCosVersionInfo get failed.";
            fail("no firmware version from the server");
        }
        qDebug().noquote() << "m_server versionNo :" << QString::fromStdString(offered.versionNo)
                           << "m_server descp :" << QString::fromStdString(offered.descp);
        // Cleared before the mode check and the read, so a failing read leaves the UI an empty
        // text rather than a previous device's.
        storeVersionText(m_keyCosVersion, std::string());
        if (m_isVmstatus) fail("bootloader mode");
        const std::string keyVersion = m_key.getCosversion();
        storeVersionText(m_keyCosVersion, keyVersion);
        if (keyVersion.empty()) {
            qDebug().noquote() << "Key Cos Version empty.";
            fail("no firmware version from the device");
        }
        qDebug().noquote() << "m_keyCosVersion :" << QString::fromStdString(keyVersion);
        const std::string server = HideCosCersionDot(offered.versionNo);
        const long s = leadingNumber(server);
        const long k = leadingNumber(keyVersion);
        // The device's number is kept, narrowed to 32 bits.
        m_keyCosVersionNumber = static_cast<int32_t>(k);
        const bool older = k < s;
        // The server version is kept only when newer, so the UI getter shows an empty text when no
        // update is offered.
        storeVersionText(m_serverCosVersion, older ? server : std::string());
        if (older) m_isUpdateOffered = true;
        return older;
    } catch (const std::exception&) {
        if (m_isVmstatus) {
            qDebug().noquote() << "isCosNeedUpdate is Bootloader state";
            return true;
        }
        qDebug().noquote() << "  isCosNeedUpdate failed";
        return false;
    }
}

// Reads the device's version before asking the server, and the server request carries the hardware
// model, serial and dotted firmware version. In bootloader mode, or on any failure, it reports no
// update.
bool AppletListModel::isBlueToothNeedUpdate() {
    try {
        storeVersionText(m_keyBlueToothVersion, std::string());
        if (m_isVmstatus) fail("bootloader mode");
        const std::string keyVersion = m_key.getBluetoothversion();
        storeVersionText(m_keyBlueToothVersion, keyVersion);
        if (keyVersion.empty()) {
            qDebug().noquote() << "Key Blue Tooth Version empty.";
            fail("no Bluetooth version from the device");
        }
        qDebug().noquote() << "m_keyBlueToothVersion :" << QString::fromStdString(keyVersion);
        m_serverBlueToothVersionInfo = m_grpcClient->getBlueToothVersionInfo(
            m_hardwareModel, m_keySN, ShowCosCersionDot(m_key.getCosversion()), vorlanewallet::VM);
        if (m_serverBlueToothVersionInfo.code != kServerCodeSuccess) {
            qDebug().noquote() << "m_serverBlueToothVersionInfo get failed.";
            fail("no Bluetooth version from the server");
        }
        const std::string server = HideCosCersionDot(m_serverBlueToothVersionInfo.versionNo);
        // Compared like the firmware versions: by the leading decimal number of each text.
        const bool older = leadingNumber(keyVersion) < leadingNumber(server);
        storeVersionText(m_serverBlueToothVersion, older ? server : std::string());
        if (older) m_isUpdateOffered = true;
        return older;
    } catch (const std::exception&) {
        qDebug().noquote() << (m_isVmstatus ? "isBlueToothNeedUpdate is Bootloader state"
                                            : "isBlueToothNeedUpdate failed");
        return false;
    }
}

// m_serverBootloaderVersionInfo is replaced only when both the server and the device gave a
// version; on any failure the previous record stays and false is returned.
bool AppletListModel::isBootloaderNeedUpdate() {
    try {
        const std::string firmware = ShowCosCersionDot(m_key.getCosversion());
        const NewestVersionResult r = m_grpcClient->getBootloaderVersionInfo(
            m_hardwareModel, m_keySN, firmware, vorlanewallet::VM);
        if (r.code != kServerCodeSuccess) {
            qDebug().noquote() << "remote bootloader version get failed.";
            fail("no bootloader version from the server");
        }
        const std::string bl = m_key.getBootLoaderVersion();
        if (bl.empty()) {
            qDebug().noquote() << "Key boot loader Version empty.";
            fail("no bootloader version from the device");
        }
        qDebug().noquote() << "key boot loader version :" << QString::fromStdString(bl);
        const long s = leadingNumber(HideCosCersionDot(r.versionNo));
        const long k = leadingNumber(bl);
        m_serverBootloaderVersionInfo = r;
        return k < s;
    } catch (const std::exception&) {
        qDebug().noquote() << "isBootloaderUpdate faild";
        return false;
    }
}

// Asks the device on each call rather than reading m_isVmstatus.
bool AppletListModel::isBootLoader() { return m_key.IsBootLoader(); }

// Emits the signal on every path; a time-out on the flow mutex or any failure is reported as no
// update needed.
void AppletListModel::checkBluetooth() {
    // Off the GUI thread, behind any running workflow; the signal is the same.
    m_workers.start([this] {
        std::unique_lock<FlowMutex> flow(m_flowMutex, std::defer_lock);
        bool needed = false;
        try {
            lockFlow(flow);
            needed = isBlueToothNeedUpdate();
        } catch (const std::exception& e) {
            qDebug().noquote() << "checkBluetooth:" << e.what();
        }
        emit isBlueToothNeedUpdateSignal(needed);
    });
}

void AppletListModel::closeTipUpdate() { emit m_key.closeTipUpdate(); }

// The description bytes are read as Latin-1.
QString AppletListModel::getCosVersionDesp() {
    std::lock_guard<std::mutex> lock(m_versionMutex);
    return QString::fromLatin1(m_serverCosVersionInfo.descp.c_str());
}

QString AppletListModel::getCosVersionForUI() {
    std::lock_guard<std::mutex> lock(m_versionMutex);
    return QString::fromLatin1(ShowCosCersionDot(m_keyCosVersion).c_str());
}

QString AppletListModel::getBlueToothVersionForUI() {
    std::lock_guard<std::mutex> lock(m_versionMutex);
    return QString::fromLatin1(ShowCosCersionDot(m_keyBlueToothVersion).c_str());
}

QString AppletListModel::getCosVersionForServer() {
    std::lock_guard<std::mutex> lock(m_versionMutex);
    return QString::fromLatin1(ShowCosCersionDot(m_serverCosVersion).c_str());
}

// An empty server text means either that the check has not run or that no update is offered, so in
// both cases the Bluetooth check runs again here on the calling thread, waiting at most
// kGuiFlowWait (5 s). On a time-out lockFlow throws, the failure is logged, and the empty text is
// returned.
QString AppletListModel::getBlueToothVersionForServer() {
    bool known;
    {
        std::lock_guard<std::mutex> lock(m_versionMutex);
        known = !m_serverBlueToothVersion.empty();
    }
    if (!known) {
        std::unique_lock<FlowMutex> flow(m_flowMutex, std::defer_lock);
        try {
            lockFlow(flow, kGuiFlowWait);
            isBlueToothNeedUpdate();
        } catch (const std::exception& e) {
            qDebug().noquote() << "getBlueToothVersionForServer:" << e.what();
        }
    }
    // Read again under the lock, as the check above may have stored a new value.
    std::lock_guard<std::mutex> lock(m_versionMutex);
    return QString::fromLatin1(ShowCosCersionDot(m_serverBlueToothVersion).c_str());
}

bool AppletListModel::getCosVersionForInt() { return true; }
