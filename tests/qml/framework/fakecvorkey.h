#pragma once
// Stands in for the device controller that the screens see as "cvorKey": the same invokables,
// property and signals. Invokables only record their call (see `calls`) and return the answer
// the test set, else an empty or false value. Tests emit the signals by calling them from QML,
// for example `cvorKey.changeIsInsert(true, false)`.

#include <QObject>
#include <QStringList>
#include <QUrl>

#include "fakecalls.h"

class FakeCVorKey : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool getIskeyInsert READ getIskeyInsert)
    Q_PROPERTY(QObject* calls READ calls CONSTANT)

public:
    explicit FakeCVorKey(QObject* parent = nullptr);

    bool getIskeyInsert() const;
    FakeCalls* calls() { return &m_calls; }

    Q_INVOKABLE void disConnectThread();
    Q_INVOKABLE void isKeyInsertThread();
    Q_INVOKABLE void isKeyInsert();
    Q_INVOKABLE void monitorThread();
    Q_INVOKABLE void converDeviceThread(int deviceID, bool isVM2BL = true);
    Q_INVOKABLE int ConvertDevice(int deviceID, bool isVM2BL = true);
    Q_INVOKABLE void doDeviceConvert(bool isVM2BL = true);
    Q_INVOKABLE void doCosUpdate();
    Q_INVOKABLE void doBootloaderUpdate();
    Q_INVOKABLE void doToothUpdate(const QStringList& imgScriptList);
    Q_INVOKABLE void connectDevice();
    Q_INVOKABLE void testGetBLCert();
    Q_INVOKABLE QString getCosversion();
    Q_INVOKABLE QString getBluetoothversion();
    Q_INVOKABLE void testGetCosversion();
    Q_INVOKABLE bool isSelectBootlooaderAppSuccess();
    Q_INVOKABLE QString getBootLoaderCurrentState();
    Q_INVOKABLE void testGetBootLoaderSN();
    Q_INVOKABLE void isSuspend(bool isSwitching);

public slots:
    // The handler of web addresses in tests: records "Qt.openUrlExternally" with the address.
    void openUrl(const QUrl& url);

signals:
    void changeProgress(float fPorgress);
    void changeIsInsert(bool isInsertKey, bool isMoreKey = false);
    void changeLogText(QString msg);
    void changeBusy(bool isRunning);
    void changedIsBootLoaderState(bool isBootLoader);
    void convertDeviceFinishSignal();
    void cosUpdateStartSignal();
    void cosUpdateSuccessSignal();
    void cosUpdateFailedSignal();
    void changeCosUpdateProgress(float fPorgress);
    void blueToothUpdateStartSignal();
    void blueToothUpdateSuccessSignal();
    void blueToothUpdateFailedSignal();
    void changeBlueToothUpdateProgress(float fPorgress);
    void isOperatorSuccess(bool isSuccess);
    void isBLOperatorSuccess(bool isSuccess);
    void userCancelSignal();
    void changeIsSwitching(bool isSwitching);
    void okIsClick();
    void showTipUpdate();
    void closeTipUpdate();

private:
    FakeCalls m_calls;
};
