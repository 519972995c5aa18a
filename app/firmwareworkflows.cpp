// The firmware road: the mode switch, the re-enumeration after it (with the reinstallation of
// the applets the bootloader erased), the firmware and bootloader update, and the Bluetooth
// update.

#include <QDebug>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "appletlistmodel.h"
#include "flowlock.h"
#include "grpclient.h"
#include "imagesets.h"
#include "scriptline.h"

namespace {

// The device needs a moment to leave the bus after a switch or an update.
constexpr std::chrono::seconds kReenumerationWait{2};
constexpr std::chrono::milliseconds kBootloaderRestartWait{500};
// A device that takes longer than this to leave after its bootloader update did not restart.
constexpr std::chrono::seconds kBootloaderDepartureBound{10};

const QString kFirmwareUnavailable =
    QStringLiteral("Could not get the firmware update from the server.");
const QString kBootloaderUnavailable =
    QStringLiteral("Could not get the bootloader update from the server.");

// A controller runner failed; it has sent its own failure signals.
struct RunnerFailed : std::runtime_error {
    RunnerFailed() : std::runtime_error("the runner failed") {}
};

// The server could not be reached or gave no firmware script.
struct FirmwareUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

void AppletListModel::runFlow(const std::function<void()>& body,
                              const std::function<void(const std::exception&)>& onFailure) {
    std::unique_lock<FlowMutex> flow(m_flowMutex, std::defer_lock);
    try {
        lockFlow(flow);
        body();
    } catch (const std::exception& e) {
        onFailure(e);
    }
}

void AppletListModel::noteDeviceMode(bool isBootloader) {
    m_isVmstatus = isBootloader;
    m_envType = isBootloader ? vorlanewallet::BOOTLOADER : vorlanewallet::VM;
}

void AppletListModel::reconnectDevice() {
    m_key.ListDevices();
    if (m_key.currentDevice() == CVorKey::kEmptySlot) fail("the device did not come back");
    m_key.connectDevice();
}

void AppletListModel::convertScriptThread(bool isGetVM2BL) {
    startOperation(
        "convertScriptThread", [this, isGetVM2BL] { convertScript(isGetVM2BL); },
        [this] { convertFailed(); });
}

void AppletListModel::convertScript(bool isGetVM2BL) {
    runFlow([&] { runConvert(isGetVM2BL); },
            [this](const std::exception& e) {
                qDebug().noquote() << "convertScript:" << e.what();
                qDebug().noquote() << "convertScript Failed.";
                convertFailed();
            });
}

void AppletListModel::convertFailed() {
    // No switch follows: the switch tip, which has no close control, must close and the page
    // stay usable.
    logFailure("convertScript");
    emit m_key.userCancelSignal();
}

void AppletListModel::runConvert(bool isGetVM2BL) {
    if (!openPipe(false)) fail("pipe failed");
    m_convertScriptInfo = m_grpcClient->getConvertScriptInfo(
        m_hardwareModel, m_serverServerCertInfo.sessionID, m_keySN, key_recipt, SCRIPT_ALL,
        isGetVM2BL ? ENV_VM : ENV_BOOTLOADER);
    failUnlessStored(m_convertScriptInfo.fileFailure);
    if (m_convertScriptInfo.code != kServerCodeSuccess) {
        qDebug().noquote() << "m_convertScriptInfo get failed.";
        fail("switch scripts refused");
    }
    noteSwitch(isGetVM2BL);
    // The switch's own thread takes a place beside this operation's, so the busy state lasts
    // until its last signal.
    m_key.doDeviceConvert(isGetVM2BL);
}

void AppletListModel::switchingEnumThread() {
    // The pages start it on the result of a switch or an update: it continues that operation
    // and is never refused.
    runInPlace(
        "switchingEnumThread", m_key.busy().join(), [this] { SwitchingEnum(); },
        [this] {
            logFailure("SwitchingEnum");
            m_key.isSuspend(false);
        });
}

void AppletListModel::SwitchingEnum() {
    // The device's departure is expected only after a switch or an update that went through,
    // which left the switching state up. After a failed one a device that left is gone, as for
    // any unplug, and the window shows so while this still looks for it: the answer of a switch
    // may have been lost while the device switched.
    if (m_key.isSwitching()) m_key.isSuspend(true);
    std::this_thread::sleep_for(kReenumerationWait);
    qDebug().noquote() << "SwitchingEnum";
    std::unique_lock<FlowMutex> flow(m_flowMutex, std::defer_lock);
    try {
        lockFlow(flow);
        runSwitchingEnum(flow);
    } catch (const std::exception& e) {
        qDebug().noquote() << "SwitchingEnum:" << e.what();
        m_isVerifySuccess = false;
        logFailure("SwitchingEnum");
    }
    m_key.isSuspend(false);
}

void AppletListModel::runSwitchingEnum(std::unique_lock<FlowMutex>& flow) {
    reconnectDevice();
    noteDeviceMode(m_key.IsBootLoader());
    // Nothing is done with a device other than the one verified before it is verified itself,
    // here, as the workflow mutex is held.
    const std::string serial =
        m_isVmstatus ? m_key.GetBootLoaderSN() : m_key.GetDeviceInfo().serialNumber;
    const bool another = serial != m_keySN;
    if (another) {
        qDebug().noquote() << "SwitchingEnum: another device came back";
        bool resultSent = false;
        try {
            runVerification(resultSent);
        } catch (const std::exception&) {
            // As after any verification, the start screen is told how it ended.
            if (!resultSent) emit changedIsVerifySuccess(false, verificationFailureCode());
            throw;
        }
    }
    if (m_isVmstatus) {
        if (!another) {
            openPipe(true);
            fetchImageScripts();
        }
        sendBootloaderLogo();
        showImages(kLogoImages, false);
        emit m_key.changedIsBootLoaderState(true);
    } else {
        // The verification of another device has put its own applets back.
        if (!another) runRecovery(serial);
        emit m_key.changedIsBootLoaderState(false);
        emit jumpToApplicationPage();
        // The row building takes the workflow mutex itself.
        flow.unlock();
        processData();
        lockFlow(flow);
    }
    emit isCosNeedUpdateSignal(isCosNeedUpdate());
    emit isBlueToothNeedUpdateSignal(isBlueToothNeedUpdate());
}

void AppletListModel::cosUpdateScriptThread() {
    startOperation(
        "cosUpdateScriptThread", [this] { cosUpdateScript(); }, [this] { firmwareUpdateFailed(); });
}

void AppletListModel::firmwareUpdateFailed() {
    logFailure("cosUpdateScript");
    emit m_key.isOperatorSuccess(false);
    emit m_key.cosUpdateFailedSignal();
}

void AppletListModel::cosUpdateScript(std::string cosVersionStr) {
    runFlow([&] { runCosUpdate(cosVersionStr); },
            [this](const std::exception& e) {
                qDebug().noquote() << "cosUpdateScript:" << e.what();
                if (dynamic_cast<const RunnerFailed*>(&e) == nullptr) {
                    // The bootloader page shows only that the update failed; the log says why.
                    if (dynamic_cast<const FirmwareUnavailable*>(&e) != nullptr)
                        m_key.LogToText(kFirmwareUnavailable);
                    firmwareUpdateFailed();
                }
                qDebug().noquote() << "cosUpdateScript Failed.";
                m_key.isSuspend(false);
            });
}

void AppletListModel::runCosUpdate(const std::string& cosVersionStr) {
    isBootloaderNeedUpdate();
    if (!openPipe(false)) throw FirmwareUnavailable("pipe failed");
    const UpdateScriptResult bootloader = m_grpcClient->getBootloaderUpdateScript(
        m_serverServerCertInfo.sessionID, m_keySN, m_serverBootloaderVersionInfo.versionNo,
        key_recipt, m_envType);
    failUnlessStored(bootloader.fileFailure);
    // An empty bootloader script means that the bootloader stays as it is.
    if (bootloader.code == kServerCodeSuccess && hasScriptLine(bootloader.script)) {
        // The firmware is never written over a bootloader that did not update.
        if (!m_key.doBootloaderUpdate()) throw RunnerFailed();
        // The firmware must go to the restarted device, never to the one still leaving.
        if (!m_key.waitForDeparture(kBootloaderDepartureBound))
            qDebug().noquote() << "cosUpdateScript: the device stayed after its bootloader update";
        std::this_thread::sleep_for(kBootloaderRestartWait);
        reconnectDevice();
        if (!openPipe(false)) throw FirmwareUnavailable("pipe failed after the bootloader update");
        showImages(kPrepareToUpdateImages, true);
    } else {
        // A refusal means there is no bootloader update; an unreachable server is worth a word.
        if (bootloader.code == kServerCodeTransportFailure) m_key.LogToText(kBootloaderUnavailable);
        qDebug().noquote() << "cosUpdateScript: no bootloader script";
    }
    std::string version = cosVersionStr;
    if (version.empty()) {
        std::lock_guard<std::mutex> lock(m_versionMutex);
        version = m_serverCosVersionInfo.versionNo;
    }
    m_serverCosUpdateScriptInfo = m_grpcClient->getCosUpdateScript(
        m_serverServerCertInfo.sessionID, m_keySN, version, key_recipt, m_envType);
    failUnlessStored(m_serverCosUpdateScriptInfo.fileFailure);
    if (m_serverCosUpdateScriptInfo.code != kServerCodeSuccess) {
        qDebug().noquote() << "m_serverCosUpdateScriptInfo get failed.";
        throw FirmwareUnavailable("firmware script refused");
    }
    if (!m_key.doCosUpdate()) throw RunnerFailed();
}

void AppletListModel::toothUpdateScriptThread() {
    startOperation(
        "toothUpdateScriptThread", [this] { toothUpdateScript(); },
        [this] {
            logFailure("toothUpdateScript");
            bluetoothUpdateFailed();
        });
}

void AppletListModel::toothUpdateScript(std::string toothVersionStr) {
    runFlow([&] { runToothUpdate(toothVersionStr); },
            [this](const std::exception& e) {
                qDebug().noquote() << "toothUpdateScript:" << e.what();
                bluetoothUpdateFailed();
            });
}

void AppletListModel::bluetoothUpdateFailed() {
    emit m_key.isOperatorSuccess(false);
    emit m_key.blueToothUpdateFailedSignal();
    qDebug().noquote() << "blueToothUpdateScript Failed.";
}

void AppletListModel::runToothUpdate(const std::string& toothVersionStr) {
    if (!openPipe(false)) fail("pipe failed");
    const std::string version =
        toothVersionStr.empty() ? m_serverBlueToothVersionInfo.versionNo : toothVersionStr;
    m_serverBlueToothUpdateScriptInfo = m_grpcClient->getBlueToothUpdateScript(
        m_serverServerCertInfo.sessionID, m_keySN, version, key_recipt, m_envType);
    failUnlessStored(m_serverBlueToothUpdateScriptInfo.fileFailure);
    const bool given = m_serverBlueToothUpdateScriptInfo.code == kServerCodeSuccess;
    if (!given || !hasScriptLine(m_serverBlueToothUpdateScriptInfo.script)) {
        if (!given) qDebug().noquote() << "m_serverBlueToothUpdateScriptInfo get failed.";
        // The Bluetooth page ends at once on the failure: the log tells why.
        m_key.LogToText(m_textMap.value(QStringLiteral("ServerLog2")));
        fail("no Bluetooth script");
    }
    m_key.doToothUpdate(imageScripts(kBlueToothUpdateImages));
}

void AppletListModel::blueToothFinishThread() {
    m_workers.start([this] { BlueToothFinish(); });
}

void AppletListModel::BlueToothFinish() {
    // The update's own end has ended the busy state, so the pairing tip has the keyboard.
    emit jumpToApplicationPage();
}

void AppletListModel::testSwitchDeviceThread(bool isVm2Bl) {
    startOperation(
        "testSwitchDeviceThread", [this, isVm2Bl] { testSwitch(isVm2Bl); },
        [this] { logFailure("testSwitch"); });
}

void AppletListModel::testSwitch(bool isVm2Bl) {
    verifyDevice();
    convertScript(isVm2Bl);
}

void AppletListModel::testInstallCosThread(QString cosVersion) {
    startOperation(
        "testInstallCosThread", [this, cosVersion] { testInstallCos(cosVersion); },
        [this] { logFailure("testInstallCos"); });
}

void AppletListModel::testInstallCos(QString cosVersion) {
    verifyDevice();
    cosUpdateScript(cosVersion.toUtf8().toStdString());
}
