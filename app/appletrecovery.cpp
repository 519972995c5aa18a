// The applets a switch to bootloader mode erases: noted before the switch, kept once the device
// confirms it, and reinstalled whenever that device is back in normal mode, until each is there.

#include <QDebug>
#include <QStringList>

#include "appletlistmodel.h"
#include "flowlock.h"

namespace {

const QString kNotYetRestored = QStringLiteral("These applications are not yet restored: ");
const QString kPlugInAgain = QStringLiteral(". Plug your Quorvix device in again to retry.");

}  // namespace

void AppletListModel::noteSwitchSnapshot(bool isGetVM2BL) {
    std::lock_guard<std::mutex> lock(m_restoreMutex);
    m_switchSnapshot.reset();
    if (!isGetVM2BL || keyVersionMap.empty()) return;
    AppletsOfDevice applets;
    for (const auto& entry : keyVersionMap) {
        AppletToRestore applet;
        const auto offered = m_serverApps.find(entry.first);
        if (offered != m_serverApps.end()) {
            applet.name = offered->second.appletName;
            if (!offered->second.versionInfo.empty())
                applet.version = offered->second.versionInfo.back().versionNo;
        }
        applets[entry.first] = applet;
    }
    m_switchSnapshot = std::make_pair(m_keySN, std::move(applets));
}

void AppletListModel::keepSwitchSnapshot() {
    std::lock_guard<std::mutex> lock(m_restoreMutex);
    if (!m_switchSnapshot) return;
    AppletsOfDevice& kept = m_appletsToRestore[m_switchSnapshot->first];
    for (const auto& applet : m_switchSnapshot->second) kept[applet.first] = applet.second;
    qDebug().noquote() << "appletsToRestore: keeping" << kept.size() << "applets of"
                       << QString::fromStdString(m_switchSnapshot->first);
    m_switchSnapshot.reset();
    saveAppletsToRestore(kAppletsToRestoreFile, m_appletsToRestore);
}

AppletsOfDevice AppletListModel::appletsToRestoreOf(const std::string& serial) {
    std::lock_guard<std::mutex> lock(m_restoreMutex);
    const auto found = m_appletsToRestore.find(serial);
    return found == m_appletsToRestore.end() ? AppletsOfDevice() : found->second;
}

void AppletListModel::forgetInstalled(const std::string& serial,
                                      const AppletVersionMap& installed) {
    std::lock_guard<std::mutex> lock(m_restoreMutex);
    const auto found = m_appletsToRestore.find(serial);
    if (found == m_appletsToRestore.end()) return;
    bool changed = false;
    for (const auto& applet : installed) changed |= found->second.erase(applet.first) > 0;
    if (found->second.empty()) m_appletsToRestore.erase(found);
    if (changed) saveAppletsToRestore(kAppletsToRestoreFile, m_appletsToRestore);
}

void AppletListModel::recoveryAllApplet() {
    runFlow(
        [this] { runRecovery(m_keySN); },
        [](const std::exception& e) { qDebug().noquote() << "recoveryAllApplet:" << e.what(); });
}

void AppletListModel::runRecovery(const std::string& serial) {
    if (appletsToRestoreOf(serial).empty()) return;
    // What the device holds already (put back another way, or never erased) is not reinstalled.
    forgetInstalled(serial, m_key.GetAppletVersionMap());
    for (const auto& entry : appletsToRestoreOf(serial)) {
        emit m_key.changeBusy(true);
        const QString aid = QString::fromStdString(entry.first);
        QString name = QString::fromStdString(entry.second.name);
        QString version = QString::fromStdString(entry.second.version);
        // The server's list of this verification, when there is one, has the newest version.
        const auto offered = m_serverApps.find(entry.first);
        if (offered != m_serverApps.end()) {
            name = QString::fromStdString(offered->second.appletName);
            if (!offered->second.versionInfo.empty())
                version = QString::fromStdString(offered->second.versionInfo.back().versionNo);
        }
        emit recoveringAppName(name);
        qDebug().noquote() << "InstallScript aid:" << aid << "InstallScript version:" << version;
        guardAppletFlow("installScript", [&] { runInstall(aid, version, name); });
    }
    emit m_key.changeBusy(true);
    forgetInstalled(serial, m_key.GetAppletVersionMap());
    const AppletsOfDevice left = appletsToRestoreOf(serial);
    if (left.empty()) return;
    QStringList names;
    for (const auto& applet : left)
        names << QString::fromStdString(applet.second.name.empty() ? applet.first
                                                                   : applet.second.name);
    m_key.LogToText(kNotYetRestored + names.join(QStringLiteral(", ")) + kPlugInAgain);
}
