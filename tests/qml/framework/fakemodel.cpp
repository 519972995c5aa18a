/*
 * Serves the screens a list model plus the same invokables as the real model. Tests load rows with
 * setRows as maps keyed by role name, and data() and get() read them back by role. getText answers
 * from the English catalogue. The other invokables record into FakeCalls like FakeCVorKey and
 * return the test's answer or a default.
 */
#include "fakemodel.h"

#include "textcatalogue.h"

FakeModel::FakeModel(QObject* parent) : QAbstractListModel(parent) {
    // English texts are loaded once, here; getText returns an empty string for a key the catalogue
    // lacks.
    fillEnglishTexts(m_texts);
    const char* roles[] = {
        "appletName",       "aid",           "version",      "size",           "describe", "status",
        "serverNewVersion", "keyNewVersion", "keyModelData", "serverModelData"};
    // Roles are numbered from Qt::UserRole + 1 in array order, so appletName is UserRole + 1,
    // version is UserRole + 3 and serverModelData is UserRole + 10.
    int role = Qt::UserRole + 1;
    for (const char* name : roles) m_roleNames.insert(role++, name);
}

// Read through answer(), so reading the property is not logged.
bool FakeModel::getIsVerifySuccess() const {
    return m_calls.answer(QStringLiteral("getIsVerifySuccess"), false).toBool();
}

QHash<int, QByteArray> FakeModel::roleNames() const { return m_roleNames; }

// The model is a flat list: only the invalid root index has rows.
int FakeModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows.size();
}

// The role number is turned into its name and used as the key into the row's map, so role UserRole
// + 3 reads the row's "version". A row lacking that key gives an invalid QVariant.
QVariant FakeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return QVariant();
    return m_rows.at(index.row()).toMap().value(QString::fromUtf8(m_roleNames.value(role)));
}

// The reset tells views to drop every row and read the count and data again.
void FakeModel::setRows(const QVariantList& rows) {
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

// Marks rows 0 to rowCount() - 1 as changed; the empty role list tells views that any role may
// have changed.
void FakeModel::emitDataChanged() { emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {}); }

// Logs the row, then builds a map from every role name to its data, using key() to find each
// name's role number. A row outside the list gives invalid values.
QVariantMap FakeModel::get(int row) {
    m_calls.record("get", {row});
    QVariantMap result;
    for (const QByteArray& name : m_roleNames)
        result.insert(QString::fromUtf8(name), data(index(row, 0), m_roleNames.key(name)));
    return result;
}

// Logs the key so tests can see which texts a screen asked for.
QString FakeModel::getText(QString strName) {
    m_calls.record("getText", {strName});
    return m_texts.value(strName);
}

QString FakeModel::getDeviceFailureText() {
    return m_calls.answered("getDeviceFailureText", QString()).toString();
}

void FakeModel::processData() { m_calls.record("processData"); }
// Arguments are logged in the order given: aid, version, appName.
void FakeModel::deleteScript(QString aid, QString version, QString appName) {
    m_calls.record("deleteScript", {aid, version, appName});
}
void FakeModel::installScript(QString aid, QString version, QString appName) {
    m_calls.record("installScript", {aid, version, appName});
}
// Logs four arguments, with the key's version before the server's.
void FakeModel::updateScript(QString aid, QString versionKey, QString versionServer,
                             QString appName) {
    m_calls.record("updateScript", {aid, versionKey, versionServer, appName});
}
void FakeModel::verifyDevice() { m_calls.record("verifyDevice"); }
void FakeModel::SwitchingEnum() { m_calls.record("SwitchingEnum"); }
void FakeModel::BlueToothFinish() { m_calls.record("BlueToothFinish"); }
void FakeModel::processDataThread() { m_calls.record("processDataThread"); }
void FakeModel::deleteScriptThread(QString aid, QString version, QString appName) {
    m_calls.record("deleteScriptThread", {aid, version, appName});
}
void FakeModel::installScriptThread(QString aid, QString version, QString appName) {
    m_calls.record("installScriptThread", {aid, version, appName});
}
void FakeModel::updateScriptThread(QString aid, QString versionKey, QString versionServer,
                                   QString appName) {
    m_calls.record("updateScriptThread", {aid, versionKey, versionServer, appName});
}
void FakeModel::verifyDeviceThread() { m_calls.record("verifyDeviceThread"); }
void FakeModel::switchingEnumThread() { m_calls.record("switchingEnumThread"); }
void FakeModel::blueToothFinishThread() { m_calls.record("blueToothFinishThread"); }
void FakeModel::convertScriptThread(bool isGetVM2BL) {
    m_calls.record("convertScriptThread", {isGetVM2BL});
}
void FakeModel::convertScript(bool isGetVM2BL) { m_calls.record("convertScript", {isGetVM2BL}); }
void FakeModel::cosUpdateScript(QString cosVersionStr) {
    m_calls.record("cosUpdateScript", {cosVersionStr});
}
void FakeModel::cosUpdateScriptThread() { m_calls.record("cosUpdateScriptThread"); }
void FakeModel::toothUpdateScript(QString toothVersionStr) {
    m_calls.record("toothUpdateScript", {toothVersionStr});
}
void FakeModel::toothUpdateScriptThread() { m_calls.record("toothUpdateScriptThread"); }
// Gives false unless the test set an answer.
bool FakeModel::isBootLoader() { return m_calls.answered("isBootLoader", false).toBool(); }
void FakeModel::getImageScriptThread() { m_calls.record("getImageScriptThread"); }
void FakeModel::getImageScript() { m_calls.record("getImageScript"); }
void FakeModel::testImageScript(QString imgQstring) {
    m_calls.record("testImageScript", {imgQstring});
}
// Logs isVerify and gives false unless the test set an answer.
bool FakeModel::establishSecurePipe(bool isVerify) {
    return m_calls.answered("establishSecurePipe", false, {isVerify}).toBool();
}
void FakeModel::showBitMapPrepareToUpdate() { m_calls.record("showBitMapPrepareToUpdate"); }
void FakeModel::showBitMapBlueToothToUpdate() { m_calls.record("showBitMapBlueToothToUpdate"); }
void FakeModel::showBitMapUpdateCompleted() { m_calls.record("showBitMapUpdateCompleted"); }
void FakeModel::showBitMapUpdateFailed() { m_calls.record("showBitMapUpdateFailed"); }
void FakeModel::showBitMapUpdateFailedThread() { m_calls.record("showBitMapUpdateFailedThread"); }
void FakeModel::showBitMapRollback() { m_calls.record("showBitMapRollback"); }
void FakeModel::showBitMapClean() { m_calls.record("showBitMapClean"); }
void FakeModel::showBitMapLogo() { m_calls.record("showBitMapLogo"); }
void FakeModel::storeBootloaderLogo() { m_calls.record("storeBootloaderLogo"); }
QString FakeModel::getCosVersionDesp() {
    return m_calls.answered("getCosVersionDesp", QString()).toString();
}
void FakeModel::recoveryAllApplet() { m_calls.record("recoveryAllApplet"); }
QString FakeModel::getCosVersionForUI() {
    return m_calls.answered("getCosVersionForUI", QString()).toString();
}
QString FakeModel::getBlueToothVersionForUI() {
    return m_calls.answered("getBlueToothVersionForUI", QString()).toString();
}
QString FakeModel::getCosVersionForServer() {
    return m_calls.answered("getCosVersionForServer", QString()).toString();
}
QString FakeModel::getBlueToothVersionForServer() {
    return m_calls.answered("getBlueToothVersionForServer", QString()).toString();
}
// Unlike the other bool invokables, this one defaults to true.
bool FakeModel::getCosVersionForInt() {
    return m_calls.answered("getCosVersionForInt", true).toBool();
}
void FakeModel::testSwitchDeviceThread(bool isVm2Bl) {
    m_calls.record("testSwitchDeviceThread", {isVm2Bl});
}
void FakeModel::testSwitch(bool isVm2Bl) { m_calls.record("testSwitch", {isVm2Bl}); }
void FakeModel::testInstallCosThread(QString cosVersion) {
    m_calls.record("testInstallCosThread", {cosVersion});
}
void FakeModel::testInstallCos(QString cosVersion) {
    m_calls.record("testInstallCos", {cosVersion});
}
void FakeModel::checkBluetooth() { m_calls.record("checkBluetooth"); }
void FakeModel::closeTipUpdate() { m_calls.record("closeTipUpdate"); }
