/*
 * Backs the applet list that QML reads. The constructor sets the defaults and points the server
 * client at the configured address. It also names the roles and gives the controller the two
 * callbacks a mode switch runs around itself. data answers each role from the row vector kept on
 * the GUI thread; the two model-data roles return the whole row as one JSON object. get gathers
 * every role of one row into a map keyed by role name. Log texts come from m_textMap, which
 * InitEnglish or InitChinese refill.
 */
#include "appletlistmodel.h"

#include <QDebug>
#include <QDir>
#include <QJsonObject>
#include <cstdlib>

#include "brandsettings.h"
#include "serveraddress.h"
#include "textcatalogue.h"

namespace {

// Role numbers start just past Qt::UserRole, so they never collide with Qt's own roles; roleNames
// maps each one to the name QML uses.
enum Role {
    AppletNameRole = Qt::UserRole + 1,  // 257
    AidRole,
    VersionRole,
    SizeRole,
    DescribeRole,
    StatusRole,
    ServerNewVersionRole,
    KeyNewVersionRole,
    KeyModelDataRole,
    ServerModelDataRole,  // 266
};

// The JSON keys differ from the field names ("script" carries describe), and the aid and version
// list are left out, so QML reading these objects sees only these seven keys.
QJsonObject rowObject(const AppletListItem& item) {
    QJsonObject object;
    object.insert(QStringLiteral("appName"), item.appletName);
    object.insert(QStringLiteral("size"), item.size);
    object.insert(QStringLiteral("script"), item.describe);
    object.insert(QStringLiteral("status"), item.status);
    object.insert(QStringLiteral("serverNewVersion"), item.serverNewVersion);
    object.insert(QStringLiteral("keyNewVersion"), item.keyNewVersion);
    object.insert(QStringLiteral("iconURL"), item.iconURL);
    return object;
}

}  // namespace

AppletListModel::AppletListModel(QObject* parent) : QAbstractListModel(parent) {
    // English texts are loaded first, so every log line has a text before any language is chosen;
    // Init may replace them later.
    InitEnglish();
    m_serverBlueToothVersion.clear();
    m_isShowUpdateTip = true;
    m_isVmstatus = false;
    m_envType = vorlanewallet::BOOTLOADER;
    m_hardwareModel = "VorlaneSBR";
    m_isUpdateOffered = false;
    m_serverAddress = ServerAddress();
    qDebug().noquote() << "m_envType:" << static_cast<int>(m_envType);
    // The client gets its address here, before any workflow can start.
    m_grpcClient.setAddress(m_serverAddress);
    qDebug().noquote() << "APP SERVER_ADDR:" << QString::fromStdString(m_serverAddress);
    qDebug().noquote() << "current Dir:" << QDir::currentPath();

    m_roleNames.insert(AppletNameRole, "appletName");
    m_roleNames.insert(AidRole, "aid");
    m_roleNames.insert(VersionRole, "version");
    m_roleNames.insert(SizeRole, "size");
    m_roleNames.insert(DescribeRole, "describe");
    m_roleNames.insert(StatusRole, "status");
    m_roleNames.insert(ServerNewVersionRole, "serverNewVersion");
    m_roleNames.insert(KeyNewVersionRole, "keyNewVersion");
    m_roleNames.insert(KeyModelDataRole, "keyModelData");
    m_roleNames.insert(ServerModelDataRole, "serverModelData");

    // The first callback runs before the switch command and refuses the switch by returning false;
    // the second runs when the switch failed.
    m_key.setSwitchPreparation(
        [this](VOR_UINT16 deviceID) { return recordAppletsBeforeSwitch(deviceID); },
        [this](VOR_UINT16 deviceID) { undoRecordOfSwitch(deviceID); });
}

AppletListModel::~AppletListModel() {
    // A workflow still running uses this object; tearing it down would pull the model from
    // under it, so leaving the process at once is the only safe way out.
    if (!m_workers.waitAll(kQuitWait)) {
        qCritical() << "workflows still running at shutdown, leaving without teardown";
        // std::_Exit skips every destructor and atexit handler, so nothing a running worker still
        // uses is freed.
        std::_Exit(EXIT_FAILURE);
    }
}

bool AppletListModel::waitForWorkers(std::chrono::milliseconds bound) {
    return m_workers.waitAll(bound);
}

std::string AppletListModel::ServerAddress() {
    // The built-in host and port are joined at compile time as "host:port" and passed to
    // readServerAddress as the default.
    return readServerAddress(VOR_DEFAULT_SERVER_HOST ":" VOR_SERVER_PORT);
}

void AppletListModel::InitEnglish() { fillEnglishTexts(m_textMap); }

void AppletListModel::InitChinese() { fillChineseTexts(m_textMap); }

void AppletListModel::Init(bool isEnglish) {
    if (isEnglish)
        InitEnglish();
    else
        InitChinese();
}

// A name missing from the table yields an empty QString, as QMap::value does for an absent key.
QString AppletListModel::getText(QString strName) { return m_textMap.value(strName); }

bool AppletListModel::getIsVerifySuccess() const { return m_isVerifySuccess; }

QHash<int, QByteArray> AppletListModel::roleNames() const { return m_roleNames; }

int AppletListModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children; a list that claimed them would send views recursing.
    return parent.isValid() ? 0 : m_appletRows.size();
}

QVariant AppletListModel::data(const QModelIndex& index, int role) const {
    // The model check rejects an index from another model; a row past the end, such as row 5 of a
    // 5-row list, gives an empty QVariant.
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0 ||
        index.row() >= m_appletRows.size())
        return QVariant();
    const AppletListItem& item = m_appletRows.at(index.row());
    switch (role) {
        case AppletNameRole:
            return item.appletName;
        case AidRole:
            return item.aid;
        case VersionRole:
            return item.versionList;
        case SizeRole:
            return item.size;
        case DescribeRole:
            return item.describe;
        case StatusRole:
            return item.status;
        case ServerNewVersionRole:
            return item.serverNewVersion;
        case KeyNewVersionRole:
            return item.keyNewVersion;
        case KeyModelDataRole:
        case ServerModelDataRole:
            return rowObject(item);
        default:
            return QVariant();
    }
}

// An invalid row still yields a map holding every role name, each with an empty QVariant.
QVariantMap AppletListModel::get(const int& row) {
    QVariantMap result;
    const QHash<int, QByteArray> roles = roleNames();
    const QModelIndex idx = index(row, 0);
    for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
        result.insert(QString::fromUtf8(it.value().constData()),
                      idx.isValid() ? data(idx, it.key()) : QVariant());
        qDebug().noquote() << "get role" << it.key() << it.value();
    }
    return result;
}

QString AppletListModel::keyAt(int i) const {
    // Out of range, including any row while the list is empty, gives an empty QString.
    if (i < 0 || i >= m_appletRows.size()) return QString();
    return m_appletRows.at(i).aid;
}

void AppletListModel::logFailure(const char* operation) {
    // The operation name comes first and the "AppLog7" text is appended to it in the user log.
    m_key.LogToText(QString::fromUtf8(operation) + m_textMap.value(QStringLiteral("AppLog7")));
}

// With no failure nothing is logged and the workflow goes on; otherwise the file and the reason
// fill %1 and %2 of "ScriptLog1" before fail stops the workflow.
void AppletListModel::failUnlessStored(const std::optional<ScriptFileFailure>& failure) {
    if (!failure) return;
    m_key.LogToText(
        m_textMap.value(QStringLiteral("ScriptLog1"))
            .arg(QString::fromStdString(failure->file), QString::fromStdString(failure->reason)));
    fail("script file not written");
}
