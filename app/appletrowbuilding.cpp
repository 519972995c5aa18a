// The row building of the applet list and the version-text conversions it uses.

#include <QDebug>
#include <exception>

#include "appletlistmodel.h"
#include "flowlock.h"
#include "versiontext.h"

// Builds one row per server applet that is installed on the key (its AID is in keyVersions) or
// offered in at least one version; all others are skipped. With server versions "1.0.0" and
// "1.1.0", the row lists both and takes the size and serverNewVersion of "1.1.0". An applet absent
// from keyVersions gets "none" as both keyNewVersion and status.
AppletRows AppletListModel::buildRows(const AppletInfoMap& serverApps,
                                      const AppletVersionMap& keyVersions) {
    AppletRows rows;
    for (const auto& entry : serverApps) {
        const AppletInfoRecord& record = entry.second;
        const auto installed = keyVersions.find(record.appletAid);
        if (installed == keyVersions.end() && record.versionInfo.empty()) continue;

        AppletListItem item;
        item.aid = QString::fromStdString(record.appletAid);
        item.appletName = QString::fromStdString(record.appletName);
        item.describe = QString::fromStdString(record.descp);
        // Each pass overwrites size, so the size kept belongs to the last entry of versionInfo,
        // the same entry serverNewVersion is taken from.
        for (const VersionInfoRecord& version : record.versionInfo) {
            item.versionList.append(QString::fromStdString(version.versionNo));
            item.size = QString::fromStdString(version.size);
        }
        // The installed version text from the key goes through FromString and then
        // ToSemanticString before it is stored. "none" marks an applet not on the key, and the
        // status test below depends on that exact text.
        item.keyNewVersion =
            installed == keyVersions.end()
                ? QStringLiteral("none")
                : QString::fromStdString(ToSemanticString(FromString(installed->second)));
        item.serverNewVersion = item.versionList.isEmpty() ? QString() : item.versionList.last();
        item.status = item.keyNewVersion == QLatin1String("none")
                          ? QStringLiteral("none")
                          : DecideStatus(item.keyNewVersion, item.serverNewVersion);
        item.iconURL = QString::fromStdString(record.iconDownloadurl);
        rows.insert(item.aid, item);
    }
    return rows;
}

// The checks run in order. An empty server version means nothing is offered, so it gives "latest"
// even when the key version is empty too; only after that does an empty key version give "none".
// Two non-empty texts are parsed with FromSemanticString and compared as triples, not as strings.
QString AppletListModel::DecideStatus(const QString& keyVersion, const QString& serverVersion) {
    if (serverVersion.isEmpty()) return QStringLiteral("latest");
    if (keyVersion.isEmpty()) return QStringLiteral("none");
    const VersionTriple installed = FromSemanticString(keyVersion.toStdString());
    const VersionTriple offered = FromSemanticString(serverVersion.toStdString());
    // An ordered comparison: a newer installed version must never be offered as an update.
    return isOlderVersion(installed, offered) ? QStringLiteral("update") : QStringLiteral("latest");
}

void AppletListModel::processDataThread() {
    // Asked while an operation runs (the page at its last progress, the window at the
    // verification's result), the rows are built after it, in its place.
    m_key.busy().whenIdle([this](BusyPlace place) {
        runInPlace(
            "processDataThread", std::move(place), [this] { processData(); },
            [this] { rowBuildingFailed(); });
    });
}

// Fetches the key's version map afresh under the flow lock, builds rows against the stored server
// list, and hands the finished rows to the GUI thread through swapInRows. Any std::exception on
// the way, including one from taking the lock, is logged and reported through rowBuildingFailed.
void AppletListModel::processData() {
    m_key.LogToText(QStringLiteral("Collecting data from Quorvix device."));
    // The lock is deferred so that lockFlow runs inside the try. The unique_lock releases it at
    // the end of the method, after the tip below.
    std::unique_lock<FlowMutex> flow(m_flowMutex, std::defer_lock);
    try {
        lockFlow(flow);
        keyVersionMap.clear();
        keyVersionMap = m_key.GetAppletVersionMap();
        // An empty map is only logged. Rows are still built, and they then hold only server
        // applets that have versions, each with status "none".
        if (keyVersionMap.empty())
            qDebug().noquote() << "none of keyVersionMap,GetAppletVersionMap Error";
        AppletRows rows = buildRows(m_serverApps, keyVersionMap);
        m_key.LogToText(m_textMap.value(QStringLiteral("AppLog3")));
        swapInRows(std::move(rows));
    } catch (const std::exception& e) {
        qDebug().noquote() << "processData failed:" << e.what();
        rowBuildingFailed();
    }
    // The tip needs the flow lock to have been taken, so a failure to lock never shows it.
    // Clearing m_isShowUpdateTip stops it from showing again until the flag is set once more.
    if (flow.owns_lock() && m_isUpdateOffered && m_isShowUpdateTip) {
        emit m_key.showTipUpdate();
        m_isShowUpdateTip = false;
    }
}

// Logs a user-facing line and emits changedToQuit. It serves both as the failure callback given to
// runInPlace and as the catch path of processData.
void AppletListModel::rowBuildingFailed() {
    m_key.LogToText(QStringLiteral(
        "Data collection failed, please unplug your Quorvix device and plug in again."));
    emit changedToQuit();
}

// Moves the rows into a list in the iteration order of `rows`, parks the list under
// m_pendingRowsMutex and queues applyPendingRows on this object's thread.
void AppletListModel::swapInRows(AppletRows rows) {
    // Views read the rows on the GUI thread only; the finished list replaces the old one there.
    AppletRowList ordered;
    ordered.reserve(rows.size());
    for (AppletListItem& item : rows) ordered.push_back(std::move(item));
    {
        std::lock_guard<std::mutex> lock(m_pendingRowsMutex);
        m_pendingRows = std::move(ordered);
        // The flag lets queued calls share one hand-off. If two builds finish before the GUI
        // thread runs, the second overwrites the first's rows: the first queued applyPendingRows
        // applies the newer rows, and the second finds the flag cleared and returns.
        m_hasPendingRows = true;
    }
    QMetaObject::invokeMethod(this, "applyPendingRows", Qt::QueuedConnection);
}

void AppletListModel::applyPendingRows() {
    AppletRowList rows;
    {
        std::lock_guard<std::mutex> lock(m_pendingRowsMutex);
        if (!m_hasPendingRows) return;
        rows = std::move(m_pendingRows);
        m_hasPendingRows = false;
    }
    // The whole list is swapped between beginResetModel and endResetModel, so views never see a
    // half-replaced list.
    beginResetModel();
    m_appletRows = std::move(rows);
    endResetModel();
    // No index names a row of an empty list: the window reloads on the reset alone then.
    if (m_appletRows.isEmpty()) return;
    // The changed range covers column 0 of every row, from row 0 to rowCount() - 1.
    const QModelIndex topLeft = index(0, 0);
    const QModelIndex bottomRight = index(rowCount() - 1, 0);
    emit dataChanged(topLeft, bottomRight, {});
    emit dataChanged(topLeft, bottomRight, {});
}

// Drops every '.', so "1.2.34" gives "1234". An exception while appending is logged and yields an
// empty string.
std::string AppletListModel::HideCosCersionDot(const std::string& text) {
    std::string result;
    try {
        for (char c : text)
            if (c != '.') result.push_back(c);
    } catch (const std::exception&) {
        qDebug().noquote() << "HideCosCersionDot"
                           << " has error.";
        return std::string();
    }
    qDebug().noquote() << "HideCosCersionDot:" << QString::fromStdString(result);
    return result;
}

// Puts a '.' before the characters at positions 1 and 2: "1234" gives "1.2.34" and "12" gives
// "1.2", while a one-character text comes back unchanged.
std::string AppletListModel::ShowCosCersionDot(const std::string& text) {
    std::string result;
    try {
        for (size_t i = 0; i < text.size(); ++i) {
            if (i == 1 || i == 2) result.push_back('.');
            result.push_back(text[i]);
        }
    } catch (const std::exception&) {
        qDebug().noquote() << "ShowCosCersionDot"
                           << " has error.";
        return std::string();
    }
    qDebug().noquote() << "ShowCosCersionDot:" << QString::fromStdString(result);
    return result;
}

// Only a six-character text is converted: each character other than '.' is kept with a '0' in
// front, so "1.2.34" becomes "01020304". Any other length is logged and gives an empty string.
QString AppletListModel::HideVersionDot(QString version) {
    QString result;
    try {
        if (version.size() != 6) {
            qDebug().noquote() << "HideVersionDot error version!";
            return QString();
        }
        for (const QChar c : version) {
            if (c == QLatin1Char('.')) continue;
            result.append(QLatin1Char('0'));
            result.append(c);
        }
    } catch (const std::exception&) {
        logFailure("HideVersionDot");
    }
    return result;
}

// Reverses HideVersionDot for eight characters: the characters at positions 1, 3, 5 and 7 are
// kept, with dots after the first two, so "01020304" becomes "1.2.34". Any other length gives
// "none".
QString AppletListModel::ShowVersionDot(const QString& version) {
    QString result;
    try {
        if (version.size() != 8) {
            qDebug().noquote() << "ShowVersionDot error version!";
            return QStringLiteral("none");
        }
        result.append(version.at(1));
        result.append(QLatin1Char('.'));
        result.append(version.at(3));
        result.append(QLatin1Char('.'));
        result.append(version.at(5));
        result.append(version.at(7));
    } catch (const std::exception&) {
        logFailure("ShowVersionDot");
    }
    return result;
}
