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

// The set gives each AID once and lets later steps test membership with count.
std::set<std::string> aidsOf(const AppletVersionMap& applets) {
    std::set<std::string> aids;
    for (const auto& applet : applets) aids.insert(applet.first);
    return aids;
}

// Falls back to the AID when the record holds no name, as for an applet the server did not offer
// at switch time, which is recorded with an empty AppletToRestore.
QString displayName(const std::string& aid, const AppletToRestore& applet) {
    return QString::fromStdString(applet.name.empty() ? aid : applet.name);
}

}  // namespace

// Any earlier pending switch is dropped first, so after a switch to normal mode
// recordAppletsBeforeSwitch finds none and returns false.
void AppletListModel::noteSwitch(bool isGetVM2BL) {
    std::lock_guard<std::mutex> lock(m_restoreMutex);
    m_pendingSwitch.reset();
    if (!isGetVM2BL) return;
    PendingSwitch pending;
    pending.serial = m_keySN;
    // Each offered applet is stored with its name and the last version in server order; an applet
    // with no versions keeps an empty version.
    for (const auto& entry : m_serverApps) {
        AppletToRestore& applet = pending.offered[entry.first];
        applet.name = entry.second.appletName;
        if (!entry.second.versionInfo.empty())
            applet.version = entry.second.versionInfo.back().versionNo;
    }
    m_pendingSwitch = std::move(pending);
}

QString AppletListModel::recordLine(const QString& key, const AppletsRecord::Use& use) const {
    QString line = m_textMap.value(key) + QLatin1Char(' ') +
                   m_textMap.value(QStringLiteral("RestoreLog8")) + use.file;
    if (use.lockedElsewhere)
        line += m_textMap.value(QStringLiteral("RestoreLog11")).arg(m_record.lockPath());
    else if (use.error != 0)
        line += m_textMap.value(QStringLiteral("RestoreLog10")).arg(systemReason(use.error));
    return line;
}

void AppletListModel::tellRead(const AppletsRecord::Use& use, bool unreadableToo) {
    // A damaged record is no failure of the system's: its line names where its bytes are kept.
    if (use.read == RecordRead::Damaged)
        m_key.LogToText(m_textMap.value(QStringLiteral("RestoreLog4")) + QLatin1Char(' ') +
                        m_textMap.value(QStringLiteral("RestoreLog8")) + use.keptAs);
    else if (unreadableToo && use.read == RecordRead::Unreadable)
        m_key.LogToText(recordLine(QStringLiteral("RestoreLog4"), use));
}

namespace {

// The device's entry as it was before a switch recorded over it.
AppletsRecord::Changes entryBack(const AppletsToRestore& toRestore, const std::string& serial,
                                 const std::optional<AppletsOfDevice>& before) {
    // Every applet now in the entry is marked for removal, and then the entries from before are
    // written over those marks. For example, now {A, B} and before {A: v1} give the changes A→v1
    // and B removed.
    AppletsRecord::Changes changes;
    const auto entry = toRestore.find(serial);
    if (entry != toRestore.end())
        for (const auto& applet : entry->second) changes[serial][applet.first] = std::nullopt;
    if (before)
        for (const auto& applet : *before) changes[serial][applet.first] = applet.second;
    return changes;
}

}  // namespace

bool AppletListModel::recordAppletsBeforeSwitch(VOR_UINT16 deviceID) {
    std::optional<PendingSwitch> pending;
    {
        std::lock_guard<std::mutex> lock(m_restoreMutex);
        // The pending switch is taken out whatever follows, so each pending switch serves one
        // attempt. Clearing the recorded one means undoRecordOfSwitch finds nothing unless this
        // attempt records.
        pending.swap(m_pendingSwitch);
        m_recordedSwitch.reset();
    }
    // The device in hand says who it is: the switch was prepared for the one verified.
    const std::string serial = m_key.deviceInfoOf(deviceID).serialNumber;
    // An empty serial is refused even when the pending serial is also empty.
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
    // A device with no applets needs nothing restored, so the switch goes ahead without touching
    // the record.
    if (installed.empty()) return true;
    RecordedSwitch recorded{serial, std::nullopt, {}};
    const AppletsRecord::Use use = m_record.change(
        [&](const AppletsToRestore& toRestore) {
            const auto earlier = toRestore.find(serial);
            if (earlier != toRestore.end()) recorded.before = earlier->second;
            AppletsRecord::Changes changes;
            for (const auto& applet : installed) {
                const auto offered = pending->offered.find(applet.first);
                changes[serial][applet.first] =
                    offered == pending->offered.end() ? AppletToRestore() : offered->second;
            }
            return changes;
        },
        recorded.patience);
    tellRead(use, false);
    // Refused also when the new record is in the file but not yet lasting.
    if (use.read == RecordRead::Unreadable || use.write != RecordWrite::Written) {
        m_key.LogToText(recordLine(QStringLiteral("RestoreLog2"), use));
        // Nothing was erased: the entries the refused switch put in the file go again.
        if (use.write == RecordWrite::Unsynced) {
            const AppletsRecord::Use back = m_record.change(
                [&](const AppletsToRestore& toRestore) {
                    return entryBack(toRestore, serial, recorded.before);
                },
                recorded.patience);
            // Only a rewrite that failed outright is told; any other outcome of the rollback
            // passes silently.
            if (back.write == RecordWrite::Failed)
                m_key.LogToText(recordLine(QStringLiteral("RestoreLog3"), back));
        }
        return false;
    }
    // The recorded switch becomes visible to undoRecordOfSwitch only after its write has lasted.
    std::lock_guard<std::mutex> lock(m_restoreMutex);
    m_recordedSwitch = std::move(recorded);
    qDebug().noquote() << "appletsToRestore: recorded" << installed.size() << "applets of"
                       << QString::fromStdString(serial);
    return true;
}

void AppletListModel::undoRecordOfSwitch(VOR_UINT16 deviceID) {
    AppletVersionMap held;
    const bool read = m_key.readEveryAppletVersion(deviceID, held);
    std::optional<RecordedSwitch> recorded;
    {
        std::lock_guard<std::mutex> lock(m_restoreMutex);
        // Taking the recorded switch out means a second call for the same switch finds none and
        // returns.
        recorded.swap(m_recordedSwitch);
    }
    if (!recorded) return;
    const QString serial = QString::fromStdString(recorded->serial);
    // A device that cannot be asked may have erased anything: the record stays.
    if (!read) {
        qDebug().noquote() << "appletsToRestore: switch failed, record of" << serial << "kept";
        return;
    }
    const AppletsRecord::Use use = m_record.change(
        [&](const AppletsToRestore& toRestore) {
            AppletsRecord::Changes changes;
            const auto entry = toRestore.find(recorded->serial);
            if (entry == toRestore.end()) return changes;
            // An applet the entry held before the switch gets its old value back; otherwise one
            // the device still holds is removed, and one it lost stays to be restored. For
            // example, before {A: v1}, recorded {A, B, C} and device holding B give A→v1, B
            // removed and C kept.
            for (const auto& applet : entry->second) {
                const auto earlier =
                    recorded->before ? recorded->before->find(applet.first) : entry->second.end();
                if (recorded->before && earlier != recorded->before->end())
                    changes[recorded->serial][applet.first] = earlier->second;
                else if (held.count(applet.first) > 0)
                    changes[recorded->serial][applet.first] = std::nullopt;
            }
            return changes;
        },
        recorded->patience);
    tellRead(use, false);
    if (use.read == RecordRead::Unreadable) {
        qDebug().noquote() << "appletsToRestore: switch failed, record of" << serial << "kept";
        return;
    }
    qDebug().noquote() << "appletsToRestore: switch failed, record of" << serial
                       << "follows the device";
    // A write that did not last is told, but the undo is not retried.
    if (use.write != RecordWrite::Written)
        m_key.LogToText(recordLine(QStringLiteral("RestoreLog3"), use));
}

AppletsOfDevice AppletListModel::appletsToRestoreOf(const std::string& serial,
                                                    AppletsRecord::Patience& patience,
                                                    bool tellUnreadable) {
    // The read uses the caller's patience; a serial with no entry gives an empty set.
    const AppletsRecord::Use use = m_record.read(patience);
    tellRead(use, tellUnreadable);
    const auto found = use.toRestore.find(serial);
    return found == use.toRestore.end() ? AppletsOfDevice() : found->second;
}

std::optional<AppletsRecord::Use> AppletListModel::forgetApplets(
    const std::string& serial, const std::set<std::string>& aids,
    AppletsRecord::Patience& patience) {
    const AppletsRecord::Use use = m_record.change(
        [&](const AppletsToRestore& toRestore) {
            AppletsRecord::Changes changes;
            // Only AIDs the device's entry lists are marked, so an AID the record never held
            // produces no change.
            const auto found = toRestore.find(serial);
            if (found != toRestore.end())
                for (const std::string& aid : aids)
                    if (found->second.count(aid) > 0) changes[serial][aid] = std::nullopt;
            return changes;
        },
        patience);
    tellRead(use, false);
    if (use.read == RecordRead::Unreadable) return use;
    if (use.write != RecordWrite::Written) {
        m_key.LogToText(recordLine(QStringLiteral("RestoreLog3"), use));
        // Until the file's last rewrite has lasted, an earlier one may be what the disk keeps.
        return use;
    }
    // Even after a lasting write, the new contents are checked, and any AID of aids still listed
    // returns the use.
    const auto listed = use.toRestore.find(serial);
    if (listed != use.toRestore.end())
        for (const std::string& aid : aids)
            if (listed->second.count(aid) > 0) return use;
    return std::nullopt;
}

void AppletListModel::recoveryAllApplet() {
    // A failure here ends in a debug line only; the user is told nothing by this wrapper.
    runFlow(
        [this] { runRecovery(m_keySN); },
        [](const std::exception& e) { qDebug().noquote() << "recoveryAllApplet:" << e.what(); });
}

void AppletListModel::runRecovery(const std::string& serial, bool offerRead) {
    // One patience serves every read and change of the run. The first read tells an unreadable
    // record to the user, and an empty or unreadable entry ends the run before the server is
    // asked.
    AppletsRecord::Patience patience;
    if (appletsToRestoreOf(serial, patience, true).empty()) return;
    // The server may offer newer versions than when its list was read.
    if (!offerRead) readServerApps(serial);
    // What the device holds already (put back another way, or never erased) is not reinstalled.
    std::set<std::string> back = aidsOf(m_key.GetAppletVersionMap());
    // Applets already on the device leave the record before it is read again for installing.
    forgetApplets(serial, back, patience);
    const AppletsOfDevice toRestore = appletsToRestoreOf(serial, patience);
    std::set<std::string> notOffered;
    for (const auto& entry : toRestore) {
        if (back.count(entry.first) > 0) continue;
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
        // guardAppletFlow catches a failed install, so the loop goes on with the remaining
        // applets.
        guardAppletFlow("installScript", [&] { installed = runInstall(aid, version, name); });
        if (installed) back.insert(entry.first);
    }
    // The device is read again, so whatever it now holds leaves the record, however it got there.
    for (const std::string& aid : aidsOf(m_key.GetAppletVersionMap())) back.insert(aid);
    forgetApplets(serial, back, patience);
    QStringList unoffered;
    QStringList missing;
    // Each applet still missing goes into one of two lines by display name: RestoreLog5 for those
    // the server no longer offers, and RestoreLog6 and RestoreLog7 around the rest.
    for (const auto& applet : toRestore)
        if (back.count(applet.first) == 0)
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
