#pragma once
// Stands in for the list model that the screens see as "myModel": the same invokables, property
// and signals, the list-model operations over rows the test sets, and the English texts of the
// real catalogue. Invokables record their call (see `calls`) and return the answer the test set,
// else an empty or false value; `getCosVersionForInt` answers true as the real one does. Tests
// emit the signals by calling them from QML, for example `myModel.jumpToApplicationPage()`.

#include <QAbstractListModel>
#include <QMap>
#include <QVariantList>

#include "fakecalls.h"

class FakeModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool getIsVerifySuccess READ getIsVerifySuccess)
    Q_PROPERTY(QObject* calls READ calls CONSTANT)

public:
    explicit FakeModel(QObject* parent = nullptr);

    bool getIsVerifySuccess() const;
    FakeCalls* calls() { return &m_calls; }

    QHash<int, QByteArray> roleNames() const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Test controls: the rows (maps from role name to value) and the rebuild signal.
    Q_INVOKABLE void setRows(const QVariantList& rows);
    Q_INVOKABLE void emitDataChanged();

signals:
    void changedIsVerifySuccess(bool isVerifySuccess, QString errcode = "000000");
    void changedIsverifying(bool isVerifying);
    void changedToQuit();
    void isCosNeedUpdateSignal(bool isCosNeedUpdate);
    void isBlueToothNeedUpdateSignal(bool isBlueToothNeedUpdate);
    void jumpToApplicationPage();
    void recoveringAppName(QString recoveringAppName);
    void getKeyCosVersionSignal(QString cosversion);
    void getKeyBlueToothVersionSignal(QString bluetoothversion);
    void cosNeedUpdateVersion(QString cosVersionInfo);
    void bluetoothNeedUpdateVersion(QString bluetoothVersionInfo);

public:
    Q_INVOKABLE void processData();
    Q_INVOKABLE void deleteScript(QString aid, QString version, QString appName);
    Q_INVOKABLE void installScript(QString aid, QString version, QString appName);
    Q_INVOKABLE void updateScript(QString aid, QString versionKey, QString versionServer,
                                  QString appName);
    Q_INVOKABLE void verifyDevice();
    Q_INVOKABLE void SwitchingEnum();
    Q_INVOKABLE void BlueToothFinish();
    Q_INVOKABLE void processDataThread();
    Q_INVOKABLE QVariantMap get(int row);
    Q_INVOKABLE void deleteScriptThread(QString aid, QString version, QString appName);
    Q_INVOKABLE void installScriptThread(QString aid, QString version, QString appName);
    Q_INVOKABLE void updateScriptThread(QString aid, QString versionKey, QString versionServer,
                                        QString appName);
    Q_INVOKABLE void verifyDeviceThread();
    Q_INVOKABLE void switchingEnumThread();
    Q_INVOKABLE void blueToothFinishThread();
    Q_INVOKABLE void convertScriptThread(bool isGetVM2BL);
    Q_INVOKABLE void convertScript(bool isGetVM2BL);
    Q_INVOKABLE void cosUpdateScript(QString cosVersionStr = QString());
    Q_INVOKABLE void cosUpdateScriptThread();
    Q_INVOKABLE void toothUpdateScript(QString toothVersionStr = QString());
    Q_INVOKABLE void toothUpdateScriptThread();
    Q_INVOKABLE bool isBootLoader();
    Q_INVOKABLE void getImageScriptThread();
    Q_INVOKABLE void getImageScript();
    Q_INVOKABLE void testImageScript(QString imgQstring);
    Q_INVOKABLE bool establishSecurePipe(bool isVerify = false);
    Q_INVOKABLE void showBitMapPrepareToUpdate();
    Q_INVOKABLE void showBitMapBlueToothToUpdate();
    Q_INVOKABLE void showBitMapUpdateCompleted();
    Q_INVOKABLE void showBitMapUpdateFailed();
    Q_INVOKABLE void showBitMapUpdateFailedThread();
    Q_INVOKABLE void showBitMapRollback();
    Q_INVOKABLE void showBitMapClean();
    Q_INVOKABLE void showBitMapLogo();
    Q_INVOKABLE void storeBootloaderLogo();
    Q_INVOKABLE QString getCosVersionDesp();
    Q_INVOKABLE void recoveryAllApplet();
    Q_INVOKABLE QString getCosVersionForUI();
    Q_INVOKABLE QString getBlueToothVersionForUI();
    Q_INVOKABLE QString getCosVersionForServer();
    Q_INVOKABLE QString getBlueToothVersionForServer();
    Q_INVOKABLE bool getCosVersionForInt();
    Q_INVOKABLE void testSwitchDeviceThread(bool isVm2Bl);
    Q_INVOKABLE void testSwitch(bool isVm2Bl);
    Q_INVOKABLE void testInstallCosThread(QString cosVersion);
    Q_INVOKABLE void testInstallCos(QString cosVersion);
    Q_INVOKABLE void checkBluetooth();
    Q_INVOKABLE void closeTipUpdate();
    Q_INVOKABLE QString getText(QString strName);
    Q_INVOKABLE QString getDeviceFailureText();

private:
    FakeCalls m_calls;
    QHash<int, QByteArray> m_roleNames;
    QVariantList m_rows;
    QMap<QString, QString> m_texts;
};
