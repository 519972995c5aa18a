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

[[noreturn]] void fail(const char* why) { throw std::runtime_error(why); }

}  // namespace

void AppletListModel::installScriptThread(QString aid, QString version, QString appName) {
    emit m_key.changeBusy(true);
    m_workers.start([this, aid, version, appName] { installScript(aid, version, appName); });
}

void AppletListModel::updateScriptThread(QString aid, QString versionKey, QString versionServer,
                                         QString appName) {
    emit m_key.changeBusy(true);
    m_workers.start([this, aid, versionKey, versionServer, appName] {
        updateScript(aid, versionKey, versionServer, appName);
    });
}

void AppletListModel::deleteScriptThread(QString aid, QString version, QString appName) {
    emit m_key.changeBusy(true);
    m_workers.start([this, aid, version, appName] { deleteScript(aid, version, appName); });
}

void AppletListModel::installScript(QString aid, QString version, QString appName) {
    qDebug().noquote() << "InstallScript aid:" << aid << "InstallScript version:" << version;
    std::unique_lock<FlowMutex> flow(m_flowMutex, std::defer_lock);
    try {
        lockFlow(flow);
        runInstall(aid, version, appName);
    } catch (const std::exception& e) {
        qDebug().noquote() << "installScript:" << e.what();
        logFailure("installScript");
        emit m_key.changeBusy(false);
        emit m_key.changeProgress(-1.0f);
    }
}

void AppletListModel::runInstall(const QString& aid, const QString& version,
                                 const QString& appName) {
    if (!openPipe(false)) fail("pipe failed");
    m_serverScriptInfo =
        m_grpcClient->getScriptInfo(m_serverServerCertInfo.sessionID, m_keySN, aid.toStdString(),
                                    version.toStdString(), key_recipt, SCRIPT_INSTALL, false);
    if (m_serverScriptInfo.code != kServerCodeSuccess || m_serverScriptInfo.installScript.empty()) {
        m_key.LogToText(kInstallScriptMissing);
        fail("install script missing");
    }
    m_key.InstallScript(m_key.currentDevice(), DisplayKeyInfo{appName, version});
}

void AppletListModel::updateScript(QString aid, QString versionKey, QString versionServer,
                                   QString appName) {
    qDebug().noquote() << "updateScript"
                       << "Begin";
    std::unique_lock<FlowMutex> flow(m_flowMutex, std::defer_lock);
    try {
        lockFlow(flow);
        runUpdate(aid, versionKey, versionServer, appName);
        qDebug().noquote() << "updateScript"
                           << "End";
    } catch (const std::exception& e) {
        qDebug().noquote() << "updateScript:" << e.what();
        logFailure("updateScript");
        emit m_key.changeBusy(false);
        emit m_key.changeProgress(-1.0f);
    }
}

void AppletListModel::runUpdate(const QString& aid, const QString& versionKey,
                                const QString& versionServer, const QString& appName) {
    if (!openPipe(false)) fail("pipe failed");
    // The server must hold a delete script for the installed version; only the install script
    // of the offered version is sent.
    m_serverScriptInfo =
        m_grpcClient->getScriptInfo(m_serverServerCertInfo.sessionID, m_keySN, aid.toStdString(),
                                    versionKey.toStdString(), key_recipt, SCRIPT_UNINSTALL, false);
    if (m_serverScriptInfo.code != kServerCodeSuccess || m_serverScriptInfo.deleteScript.empty()) {
        m_key.LogToText(kUninstallScriptMissing);
        fail("delete script missing");
    }
    m_serverScriptInfo =
        m_grpcClient->getScriptInfo(m_serverServerCertInfo.sessionID, m_keySN, aid.toStdString(),
                                    versionServer.toStdString(), key_recipt, SCRIPT_INSTALL, false);
    if (m_serverScriptInfo.code != kServerCodeSuccess || m_serverScriptInfo.installScript.empty()) {
        m_key.LogToText(kInstallScriptMissing);
        fail("install script missing");
    }
    m_key.UpdateScriptThread(m_key.currentDevice(), DisplayKeyInfo{appName, versionServer});
}

void AppletListModel::deleteScript(QString aid, QString version, QString appName) {
    qDebug().noquote() << "deleteScript aid:" << aid << "deleteScript version:" << version;
    std::unique_lock<FlowMutex> flow(m_flowMutex, std::defer_lock);
    try {
        lockFlow(flow);
        runDelete(aid, version, appName);
    } catch (const std::exception& e) {
        qDebug().noquote() << "deleteScript:" << e.what();
        logFailure("deleteScript");
        emit m_key.changeBusy(false);
        emit m_key.changeProgress(-1.0f);
    }
}

void AppletListModel::runDelete(const QString& aid, const QString& version,
                                const QString& appName) {
    if (!openPipe(false)) fail("pipe failed");
    m_serverScriptInfo =
        m_grpcClient->getScriptInfo(m_serverServerCertInfo.sessionID, m_keySN, aid.toStdString(),
                                    version.toStdString(), key_recipt, SCRIPT_UNINSTALL, false);
    if (m_serverScriptInfo.code != kServerCodeSuccess || m_serverScriptInfo.deleteScript.empty()) {
        m_key.LogToText(kUninstallScriptMissing);
        fail("delete script missing");
    }
    m_key.DeleteScriptThread(m_key.currentDevice(), DisplayKeyInfo{appName, version});
}
