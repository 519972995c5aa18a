// Applet install, update and removal: a fresh secure pipe, the script from the update server,
// then the controller's script runner.

#include <QDebug>
#include <stdexcept>

#include "appletlistmodel.h"
#include "brandsettings.h"
#include "flowlock.h"
#include "grpclient.h"

namespace {

const QString kInstallScriptMissing = QStringLiteral(
    "Unknown error, please try again.\nInstall Script missing, please contact " VOR_SUPPORT_EMAIL
    " for technical support.");
const QString kUninstallScriptMissing = QStringLiteral(
    "Unknown error, please try again.\nUninstall Script missing, please contact " VOR_SUPPORT_EMAIL
    " for technical support.");

}  // namespace

// Hands installScript to startOperation as the operation's body, with
// appletFlowFailed("installScript") as its failure callback. The arguments are captured by value,
// so the body keeps its own copies.
void AppletListModel::installScriptThread(QString aid, QString version, QString appName) {
    startOperation(
        "installScriptThread",
        [this, aid, version, appName] { installScript(aid, version, appName); },
        [this] { appletFlowFailed("installScript"); });
}

void AppletListModel::updateScriptThread(QString aid, QString versionKey, QString versionServer,
                                         QString appName) {
    startOperation(
        "updateScriptThread",
        [this, aid, versionKey, versionServer, appName] {
            updateScript(aid, versionKey, versionServer, appName);
        },
        [this] { appletFlowFailed("updateScript"); });
}

void AppletListModel::deleteScriptThread(QString aid, QString version, QString appName) {
    startOperation(
        "deleteScriptThread",
        [this, aid, version, appName] { deleteScript(aid, version, appName); },
        [this] { appletFlowFailed("deleteScript"); });
}

// The flow lock is deferred and taken inside guardAppletFlow, so a failure to take it is caught
// and reported like any other failure of the flow. Once taken, it is held through the whole body
// until runAppletFlow returns.
void AppletListModel::runAppletFlow(const char* name, const std::function<void()>& body) {
    std::unique_lock<FlowMutex> flow(m_flowMutex, std::defer_lock);
    guardAppletFlow(name, [&] {
        lockFlow(flow);
        body();
    });
}

// Only std::exception is caught: its text is logged with the flow's name and appletFlowFailed
// reports the failure. Other exceptions pass through.
void AppletListModel::guardAppletFlow(const char* name, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        qDebug().noquote() << QString::fromLatin1(name) + QLatin1Char(':') << e.what();
        appletFlowFailed(name);
    }
}

// Logs the failure and sends a progress of -1.0 through the key's changeProgress signal.
void AppletListModel::appletFlowFailed(const char* name) {
    logFailure(name);
    emit m_key.changeProgress(-1.0f);
}

// The reply replaces m_serverScriptInfo, so a second call in the same flow overwrites the first
// call's reply. A non-success code, or an empty script of the requested type (installScript for
// SCRIPT_INSTALL, deleteScript otherwise), logs a user-facing line and calls fail.
void AppletListModel::fetchAppletScript(const QString& aid, const QString& version,
                                        ScriptTypeEnum type) {
    m_serverScriptInfo =
        m_grpcClient->getScriptInfo(m_serverServerCertInfo.sessionID, m_keySN, aid.toStdString(),
                                    version.toStdString(), key_recipt, type, false);
    failUnlessStored(m_serverScriptInfo.fileFailure);
    const bool install = type == SCRIPT_INSTALL;
    const std::string& script =
        install ? m_serverScriptInfo.installScript : m_serverScriptInfo.deleteScript;
    if (m_serverScriptInfo.code != kServerCodeSuccess || script.empty()) {
        m_key.LogToText(install ? kInstallScriptMissing : kUninstallScriptMissing);
        fail(install ? "install script missing" : "delete script missing");
    }
}

void AppletListModel::installScript(QString aid, QString version, QString appName) {
    qDebug().noquote() << "InstallScript aid:" << aid << "InstallScript version:" << version;
    runAppletFlow("installScript", [&] {
        // A fresh Patience for each operation, so a lock wait that ran out in an earlier operation
        // does not cut short this operation's own wait.
        AppletsRecord::Patience patience;
        // The applet leaves the record of applets to restore only when installApplet returns true;
        // after a failed install, the record keeps it.
        if (runInstall(aid, version, appName))
            forgetApplets(m_keySN, {aid.toStdString()}, patience);
    });
}

bool AppletListModel::runInstall(const QString& aid, const QString& version,
                                 const QString& appName) {
    // A pipe that cannot be opened is reported through fail before any script is fetched.
    if (!openPipe(false)) fail("pipe failed");
    fetchAppletScript(aid, version, SCRIPT_INSTALL);
    return m_key.installApplet(m_key.currentDevice(), DisplayKeyInfo{appName, version});
}

void AppletListModel::updateScript(QString aid, QString versionKey, QString versionServer,
                                   QString appName) {
    qDebug().noquote() << "updateScript"
                       << "Begin";
    runAppletFlow("updateScript", [&] {
        runUpdate(aid, versionKey, versionServer, appName);
        qDebug().noquote() << "updateScript"
                           << "End";
    });
}

void AppletListModel::runUpdate(const QString& aid, const QString& versionKey,
                                const QString& versionServer, const QString& appName) {
    if (!openPipe(false)) fail("pipe failed");
    // The server must hold a delete script for the installed version; only the install script
    // of the offered version is sent.
    fetchAppletScript(aid, versionKey, SCRIPT_UNINSTALL);
    fetchAppletScript(aid, versionServer, SCRIPT_INSTALL);
    // The runner runs on this worker, so the operation lasts until its last command.
    m_key.UpdateScript(m_key.currentDevice(), DisplayKeyInfo{appName, versionServer});
}

void AppletListModel::deleteScript(QString aid, QString version, QString appName) {
    qDebug().noquote() << "deleteScript aid:" << aid << "deleteScript version:" << version;
    runAppletFlow("deleteScript", [&] { runDelete(aid, version, appName); });
}

void AppletListModel::runDelete(const QString& aid, const QString& version,
                                const QString& appName) {
    if (!openPipe(false)) fail("pipe failed");
    fetchAppletScript(aid, version, SCRIPT_UNINSTALL);
    // Whether or not the uninstall succeeds, the applet is not one to restore any more; while
    // the file still lists it, the next start would put it back.
    AppletsRecord::Patience patience;
    // The record is changed first. A refusal logs the RestoreLog9 line and calls fail before
    // DeleteScript is reached.
    if (const auto refused = forgetApplets(m_keySN, {aid.toStdString()}, patience)) {
        m_key.LogToText(recordLine(QStringLiteral("RestoreLog9"), *refused));
        fail("the record still lists the applet");
    }
    m_key.DeleteScript(m_key.currentDevice(), DisplayKeyInfo{appName, version});
}
