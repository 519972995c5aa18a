// The applets a switch to bootloader mode erases: read from the device and recorded before the
// switch command is sent, and reinstalled whenever that device is back in normal mode, until
// each is there.

#include <QDebug>
#include <QStringList>
#include <set>

#include "appletlistmodel.h"
#include "flowlock.h"
#include "grpclient.h"

namespace {

std::set<std::string> aidsOf(const AppletVersionMap& applets) {
    std::set<std::string> aids;
    for (const auto& applet : applets) aids.insert(applet.first);
    return aids;
}

QString displayName(const std::string& aid, const AppletToRestore& applet) {
    return QString::fromStdString(applet.name.empty() ? aid : applet.name);
}

}  // namespace

void AppletListModel::noteSwitch(bool isGetVM2BL) {
    std::lock_guard<std::mutex> lock(m_restoreMutex);
    m_pendingSwitch.reset();
    if (!isGetVM2BL) return;
    PendingSwitch pending;
    pending.serial = m_keySN;
    for (const auto& entry : m_serverApps) {
        AppletToRestore& applet = pending.offered[entry.first];
        applet.name = entry.second.appletName;
        if (!entry.second.versionInfo.empty())
            applet.version = entry.second.versionInfo.back().versionNo;
    }
    m_pendingSwitch = std::move(pending);
}

AppletsToRestore* AppletListModel::restoreRecord() {
    if (!m_recordLoaded) {
        RecordRead read = RecordRead::Missing;
        AppletsToRestore loaded = loadAppletsToRestore(kAppletsToRestoreFile, &read);
        if ((read == RecordRead::Unreadable && !m_recordUnreadable) || read == RecordRead::Damaged)
            m_key.LogToText(m_textMap.value(QStringLiteral("RestoreLog4")));
        // What the file holds is not known: nothing may take its place.
        m_recordUnreadable = read == RecordRead::Unreadable;
        if (m_recordUnreadable) return nullptr;
        m_appletsToRestore = std::move(loaded);
        m_recordOnDisk = m_appletsToRestore;
        m_recordLoaded = true;
    }
    return &m_appletsToRestore;
}

void AppletListModel::writeRecord() {
    m_recordUnsaved = !saveAppletsToRestore(kAppletsToRestoreFile, m_appletsToRestore);
    if (m_recordUnsaved)
        m_key.LogToText(m_textMap.value(QStringLiteral("RestoreLog3")));
    else
        m_recordOnDisk = m_appletsToRestore;
}

bool AppletListModel::recordAppletsBeforeSwitch(VOR_UINT16 deviceID) {
    std::optional<PendingSwitch> pending;
    {
        std::lock_guard<std::mutex> lock(m_restoreMutex);
        pending.swap(m_pendingSwitch);
        m_recordedSwitch.reset();
    }
    // The device in hand says who it is: the switch was prepared for the one verified.
    const std::string serial = m_key.deviceInfoOf(deviceID).serialNumber;
    if (!pending || serial.empty() || serial != pending->serial) {
        qDebug().noquote() << "appletsToRestore: a switch that was not prepared for the device"
                           << QString::fromStdString(serial);
        m_key.LogToText(m_textMap.value(QStringLiteral("RestoreLog2")));
        return false;
    }
    AppletVersionMap installed;
    if (!m_key.readEveryAppletVersion(deviceID, installed)) {
        m_key.LogToText(m_textMap.value(QStringLiteral("RestoreLog1")));
        return false;
    }
    if (installed.empty()) return true;
    std::lock_guard<std::mutex> lock(m_restoreMutex);
    const AppletsToRestore* current = restoreRecord();
    if (current == nullptr) {
        m_key.LogToText(m_textMap.value(QStringLiteral("RestoreLog2")));
        return false;
    }
    AppletsToRestore updated = *current;
    RecordedSwitch recorded{serial, std::nullopt};
    const auto earlier = updated.find(serial);
    if (earlier != updated.end()) recorded.before = earlier->second;
    AppletsOfDevice& applets = updated[serial];
    for (const auto& applet : installed) {
        const auto offered = pending->offered.find(applet.first);
        applets[applet.first] =
            offered == pending->offered.end() ? AppletToRestore() : offered->second;
    }
    if (!saveAppletsToRestore(kAppletsToRestoreFile, updated)) {
        m_key.LogToText(m_textMap.value(QStringLiteral("RestoreLog2")));
        return false;
    }
    m_appletsToRestore = std::move(updated);
    m_recordOnDisk = m_appletsToRestore;
    m_recordUnsaved = false;
    m_recordedSwitch = std::move(recorded);
    qDebug().noquote() << "appletsToRestore: recorded" << installed.size() << "applets of"
                       << QString::fromStdString(serial);
    return true;
}

void AppletListModel::undoRecordOfSwitch(VOR_UINT16 deviceID) {
    AppletVersionMap held;
    const bool read = m_key.readEveryAppletVersion(deviceID, held);
    std::lock_guard<std::mutex> lock(m_restoreMutex);
    if (!m_recordedSwitch) return;
    const RecordedSwitch recorded = std::move(*m_recordedSwitch);
    m_recordedSwitch.reset();
    // A device that cannot be asked may have erased anything: the record stays.
    AppletsToRestore* record = read ? restoreRecord() : nullptr;
    if (record == nullptr) {
        qDebug().noquote() << "appletsToRestore: switch failed, record of"
                           << QString::fromStdString(recorded.serial) << "kept";
        return;
    }
    AppletsOfDevice& applets = (*record)[recorded.serial];
    for (auto it = applets.begin(); it != applets.end();) {
        const bool earlier = recorded.before && recorded.before->count(it->first) > 0;
        if (earlier) it->second = recorded.before->at(it->first);
        it = !earlier && held.count(it->first) > 0 ? applets.erase(it) : std::next(it);
    }
    if (applets.empty()) record->erase(recorded.serial);
    qDebug().noquote() << "appletsToRestore: switch failed, record of"
                       << QString::fromStdString(recorded.serial) << "follows the device";
    writeRecord();
}

AppletsOfDevice AppletListModel::appletsToRestoreOf(const std::string& serial) {
    std::lock_guard<std::mutex> lock(m_restoreMutex);
    const AppletsToRestore* record = restoreRecord();
    if (record == nullptr) return {};
    const auto found = record->find(serial);
    return found == record->end() ? AppletsOfDevice() : found->second;
}

bool AppletListModel::forgetApplets(const std::string& serial, const std::set<std::string>& aids) {
    std::lock_guard<std::mutex> lock(m_restoreMutex);
    AppletsToRestore* record = restoreRecord();
    if (record == nullptr) return false;
    bool changed = false;
    const auto found = record->find(serial);
    if (found != record->end()) {
        for (const std::string& aid : aids) changed |= found->second.erase(aid) > 0;
        if (found->second.empty()) record->erase(found);
    }
    // A file left stale by a failed write is written again at the next chance.
    if (changed || m_recordUnsaved) writeRecord();
    const auto onDisk = m_recordOnDisk.find(serial);
    if (onDisk == m_recordOnDisk.end()) return true;
    for (const std::string& aid : aids)
        if (onDisk->second.count(aid) > 0) return false;
    return true;
}

void AppletListModel::recoveryAllApplet() {
    runFlow(
        [this] { runRecovery(m_keySN); },
        [](const std::exception& e) { qDebug().noquote() << "recoveryAllApplet:" << e.what(); });
}

void AppletListModel::runRecovery(const std::string& serial, bool offerRead) {
    if (appletsToRestoreOf(serial).empty()) {
        forgetApplets(serial, {});
        return;
    }
    // The server may offer newer versions than when its list was read.
    if (!offerRead) readServerApps(serial);
    // What the device holds already (put back another way, or never erased) is not reinstalled.
    forgetApplets(serial, aidsOf(m_key.GetAppletVersionMap()));
    std::set<std::string> back;
    std::set<std::string> notOffered;
    for (const auto& entry : appletsToRestoreOf(serial)) {
        const QString aid = QString::fromStdString(entry.first);
        QString name = QString::fromStdString(entry.second.name);
        QString version = QString::fromStdString(entry.second.version);
        // The server's list, when there is one, has the newest version.
        const auto offered = m_serverApps.find(entry.first);
        if (offered != m_serverApps.end() && !offered->second.versionInfo.empty()) {
            name = QString::fromStdString(offered->second.appletName);
            version = QString::fromStdString(offered->second.versionInfo.back().versionNo);
        } else if (!m_serverApps.empty()) {
            notOffered.insert(entry.first);
            continue;
        }
        emit recoveringAppName(name);
        qDebug().noquote() << "InstallScript aid:" << aid << "InstallScript version:" << version;
        bool installed = false;
        guardAppletFlow("installScript", [&] { installed = runInstall(aid, version, name); });
        if (installed) back.insert(entry.first);
    }
    for (const std::string& aid : aidsOf(m_key.GetAppletVersionMap())) back.insert(aid);
    forgetApplets(serial, back);
    QStringList unoffered;
    QStringList missing;
    for (const auto& applet : appletsToRestoreOf(serial))
        (notOffered.count(applet.first) > 0 ? unoffered : missing)
            << displayName(applet.first, applet.second);
    const QString separator = QStringLiteral(", ");
    if (!unoffered.isEmpty())
        m_key.LogToText(m_textMap.value(QStringLiteral("RestoreLog5")) + unoffered.join(separator) +
                        QLatin1Char('.'));
    if (!missing.isEmpty())
        m_key.LogToText(m_textMap.value(QStringLiteral("RestoreLog6")) + missing.join(separator) +
                        m_textMap.value(QStringLiteral("RestoreLog7")));
}
