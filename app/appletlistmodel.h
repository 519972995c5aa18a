#pragma once
// The list model that the QML sees as "myModel": the applet rows and the workflows behind them
// (device verification, the secure pipe, applet install, update and removal, the mode switch,
// firmware, bootloader and Bluetooth updates, and the device-screen images).

#include <QAbstractListModel>
#include <QHash>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "appletinforecord.h"
#include "appletlistitem.h"
#include "appletsrecord.h"
#include "appletstorestore.h"
#include "cvorkey.h"
#include "flowlock.h"
#include "imagescriptrecord.h"
#include "lazyserverclient.h"
#include "scripttypes.h"
#include "serverresults.h"
#include "workerthreads.h"

// Rows keyed by AID text; row n is the n-th entry.
using AppletRows = QMap<QString, AppletListItem>;
// The same rows in that order, so that a view reads row n at once.
using AppletRowList = QVector<AppletListItem>;

class AppletListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool getIsVerifySuccess READ getIsVerifySuccess)

public:
    // How long quitting waits for running workflows.
    static constexpr std::chrono::seconds kQuitWait{15};

    explicit AppletListModel(QObject* parent = nullptr);
    ~AppletListModel() override;

    // The controller, published to QML as "cvorKey".
    CVorKey& key() { return m_key; }

    // Waits (bounded) for every workflow thread to end; false when some are still running.
    bool waitForWorkers(std::chrono::milliseconds bound);

    QHash<int, QByteArray> roleNames() const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    QString keyAt(int i) const;
    bool getIsVerifySuccess() const;

    // Row building from the server's and the device's applets; throws on a version text that
    // cannot be read.
    static AppletRows buildRows(const AppletInfoMap& serverApps,
                                const AppletVersionMap& keyVersions);
    static QString DecideStatus(const QString& keyVersion, const QString& serverVersion);

    QString HideVersionDot(QString version);
    QString ShowVersionDot(const QString& version);
    static std::string HideCosCersionDot(const std::string& text);
    static std::string ShowCosCersionDot(const std::string& text);

    bool isCosNeedUpdate();
    bool isBlueToothNeedUpdate();
    bool isBootloaderNeedUpdate();

    void InitEnglish();
    void InitChinese();
    void Init(bool isEnglish);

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
    Q_INVOKABLE void processDataThread();
    Q_INVOKABLE QVariantMap get(const int& row);
    Q_INVOKABLE void deleteScriptThread(QString aid, QString version, QString appName);
    Q_INVOKABLE void installScriptThread(QString aid, QString version, QString appName);
    Q_INVOKABLE void updateScriptThread(QString aid, QString versionKey, QString versionServer,
                                        QString appName);
    Q_INVOKABLE void verifyDeviceThread();
    Q_INVOKABLE bool isBootLoader();
    Q_INVOKABLE void getImageScriptThread();
    Q_INVOKABLE void getImageScript();
    Q_INVOKABLE bool establishSecurePipe(bool isVerify = false);
    Q_INVOKABLE QString getCosVersionDesp();
    Q_INVOKABLE QString getCosVersionForUI();
    Q_INVOKABLE QString getBlueToothVersionForUI();
    Q_INVOKABLE QString getCosVersionForServer();
    Q_INVOKABLE QString getBlueToothVersionForServer();
    Q_INVOKABLE bool getCosVersionForInt();
    Q_INVOKABLE void checkBluetooth();
    Q_INVOKABLE void closeTipUpdate();
    Q_INVOKABLE QString getText(QString strName);
    // The text of the last verification that ended on the device itself ("000804": its node
    // refused to open; "000805": it could not be read), with the system's reason.
    Q_INVOKABLE QString getDeviceFailureText();

    // Mode switch, re-enumeration, firmware, bootloader and Bluetooth updates.
    Q_INVOKABLE void convertScriptThread(bool isGetVM2BL);
    Q_INVOKABLE void convertScript(bool isGetVM2BL);
    Q_INVOKABLE void switchingEnumThread();
    Q_INVOKABLE void SwitchingEnum();
    Q_INVOKABLE void recoveryAllApplet();
    Q_INVOKABLE void cosUpdateScriptThread();
    Q_INVOKABLE void cosUpdateScript(std::string cosVersionStr = "");
    Q_INVOKABLE void toothUpdateScriptThread();
    Q_INVOKABLE void toothUpdateScript(std::string toothVersionStr = "");
    Q_INVOKABLE void blueToothFinishThread();
    Q_INVOKABLE void BlueToothFinish();
    Q_INVOKABLE void testSwitchDeviceThread(bool isVm2Bl);
    Q_INVOKABLE void testSwitch(bool isVm2Bl);
    Q_INVOKABLE void testInstallCosThread(QString cosVersion);
    Q_INVOKABLE void testInstallCos(QString cosVersion);

    // Device-screen images.
    Q_INVOKABLE void testImageScript(QString imgQstring);
    Q_INVOKABLE void storeBootloaderLogo();
    Q_INVOKABLE void showBitMapLogo();
    Q_INVOKABLE void showBitMapPrepareToUpdate();
    Q_INVOKABLE void showBitMapBlueToothToUpdate();
    Q_INVOKABLE void showBitMapUpdateCompleted();
    Q_INVOKABLE void showBitMapUpdateFailed();
    Q_INVOKABLE void showBitMapUpdateFailedThread();
    Q_INVOKABLE void showBitMapRollback();
    Q_INVOKABLE void showBitMapClean();

private slots:
    // Swaps the rows of the last row building in (GUI thread).
    void applyPendingRows();

private:
    std::string ServerAddress();
    void logRefusal(const char* name);
    // Starts an operation the user asked for, on a worker in a place of the busy state of its
    // own; refused, with a developer log line under `name`, while an operation runs.
    // `notStarted` tells the operation's failure when no worker could be started.
    void startOperation(const char* name, std::function<void()> body,
                        const std::function<void()>& notStarted);
    // Runs body on a worker in `place`.
    void runInPlace(const char* name, BusyPlace place, std::function<void()> body,
                    const std::function<void()>& notStarted);
    void swapInRows(AppletRows rows);
    // Sets resultSent once it has emitted the verification's result.
    void runVerification(bool& resultSent);
    bool openPipe(bool isVerify);
    // The image request; returns quietly when its pipe fails and throws when the server
    // refuses the request.
    void fetchImageScripts();
    // Runs an applet workflow under the workflow mutex; a failure is logged under `name`.
    void runAppletFlow(const char* name, const std::function<void()>& body);
    // Fetches one script of the applet's version into m_serverScriptInfo; throws when the
    // server sends none.
    void fetchAppletScript(const QString& aid, const QString& version, ScriptTypeEnum type);
    // True when the applet was installed.
    bool runInstall(const QString& aid, const QString& version, const QString& appName);
    void runUpdate(const QString& aid, const QString& versionKey, const QString& versionServer,
                   const QString& appName);
    void runDelete(const QString& aid, const QString& version, const QString& appName);
    // Sets the verification's failure code from a server result: transport failures keep
    // their own code so the user is told of the network, not of a counterfeit device.
    void noteServerFailure(const std::string& code);
    QString verificationFailureCode() const;
    // Ends the verification (the user told, the code sent) when the device could not be opened
    // or read: no counterfeit is told, and the server is not asked about a device never read.
    void endIfDeviceUnusable(bool& resultSent);
    bool isDeviceUnusable() const;
    // Sets the device mode as the workflows see it.
    void noteDeviceMode(bool isBootloader);
    // The firmware-road workflows proper, run with the workflow mutex held.
    void runConvert(bool isGetVM2BL);
    void runSwitchingEnum(std::unique_lock<FlowMutex>& flow);
    // Reinstalls what the device of `serial` still lacks of its applets to restore; the server's
    // list is read again first unless `offerRead` says it was just read.
    void runRecovery(const std::string& serial, bool offerRead = false);
    // Reads the server's applet list; when the server fails, the user is told and the list read
    // before is kept.
    void readServerApps(const std::string& serial);
    // Notes, under the workflow mutex, the device and the server's offer for a switch to
    // bootloader mode; the switch itself records the device's applets.
    void noteSwitch(bool isGetVM2BL);
    // The switch's preparation (on the controller's switch thread, the exchange lock held):
    // reads the device's serial and every applet and records them under that serial; false,
    // with a user log line, when the device is not the one the switch was prepared for, when
    // a read fails or when the record cannot be read or written.
    bool recordAppletsBeforeSwitch(VOR_UINT16 deviceID);
    // That switch failed (on the controller's switch thread): the device's applets are read
    // again, and its entry keeps what it held before the switch and the recorded applets the
    // device no longer holds.
    void undoRecordOfSwitch(VOR_UINT16 deviceID);
    // A line telling of the record, with the path of its file and the reason the use fell
    // short, so that the user can mend it.
    QString recordLine(const QString& key, const AppletsRecord::Use& use) const;
    // Tells a damaged record, by the file it was kept as, and an unreadable one when
    // `unreadableToo`.
    void tellRead(const AppletsRecord::Use& use, bool unreadableToo);
    // What is to be restored on the device of `serial`; none while the record cannot be read,
    // which the user is told of when `tellUnreadable`.
    AppletsOfDevice appletsToRestoreOf(const std::string& serial, AppletsRecord::Patience& patience,
                                       bool tellUnreadable = false);
    // Applets back on the device, or uninstalled by the user, leave its record; a rewrite that
    // fails is told. None once the file lists none of `aids` for the device and has lasted,
    // else the use that could not make it so.
    std::optional<AppletsRecord::Use> forgetApplets(const std::string& serial,
                                                    const std::set<std::string>& aids,
                                                    AppletsRecord::Patience& patience);
    void runCosUpdate(const std::string& cosVersionStr);
    void runToothUpdate(const std::string& toothVersionStr);
    // The failures the firmware road tells, also when its worker could not start.
    void convertFailed();
    void firmwareUpdateFailed();
    void bluetoothUpdateFailed();
    // Lists and connects the device again after it restarted; throws when none came back.
    void reconnectDevice();
    // Runs a workflow under the workflow mutex; an exception goes to onFailure.
    void runFlow(const std::function<void()>& body,
                 const std::function<void(const std::exception&)>& onFailure);
    // Device-screen images, with the workflow mutex held: the scripts of the numbers, in order
    // (an empty text for a number the server sent none for).
    std::vector<std::string> imageScripts(const std::vector<std::string>& numbers) const;
    void showImages(const std::vector<std::string>& numbers, bool pipeFirst);
    void sendBootloaderLogo();
    // Takes the workflow mutex and shows the numbers.
    void showImageSet(const std::vector<std::string>& numbers, bool pipeFirst);
    // The catch of the applet workflows: logs the failure under `name` and hides the bar.
    void guardAppletFlow(const char* name, const std::function<void()>& body);
    void appletFlowFailed(const char* name);
    // The row building's failure: the user is asked to plug the device in again.
    void rowBuildingFailed();
    // Sets one of the version texts guarded by m_versionMutex.
    void storeVersionText(std::string& field, std::string text);
    void logFailure(const char* operation);
    // A script the server gave that could not be stored: the user is told which file and why,
    // and the workflow stops before anything is sent.
    void failUnlessStored(const std::optional<ScriptFileFailure>& failure);

    std::atomic<bool> m_isVerifySuccess{false};
    AppletInfoMap m_serverApps;
    CVorKey m_key;
    AppletVersionMap keyVersionMap;
    QHash<int, QByteArray> m_roleNames;
    AppletRowList m_appletRows;  // GUI thread only
    QMap<QString, QString> m_textMap;
    std::string m_serverAddress;
    VerifyReciptResult m_serverVerifyInfo;
    ScriptResult m_serverScriptInfo;
    ServeCertResult m_serverServerCertInfo;
    NewestVersionResult m_serverCosVersionInfo;
    NewestVersionResult m_serverBlueToothVersionInfo;
    NewestVersionResult m_serverBootloaderVersionInfo;
    ImageScriptResult m_serverImageScriptMapInfo;
    std::string m_keySN;
    std::string m_keyCosVersion;
    int32_t m_keyCosVersionNumber = 0;
    std::string m_keyBlueToothVersion;
    std::string m_keyCert;
    std::string key_recipt;
    LazyServerClient m_grpcClient;
    bool m_isVmstatus = false;
    vorlanewallet::EnvType m_envType = vorlanewallet::BOOTLOADER;
    bool m_isUpdateOffered = false;
    std::string m_serverCosVersion;
    std::string m_serverBlueToothVersion;
    std::string m_hardwareModel;
    bool m_isShowUpdateTip = true;
    ConvertScriptResult m_convertScriptInfo;
    UpdateScriptResult m_serverCosUpdateScriptInfo;
    UpdateScriptResult m_serverBlueToothUpdateScriptInfo;
    AppletsRecord m_record;
    // The switch to come, and what the last switch's record replaced.
    struct PendingSwitch {
        std::string serial;
        AppletsOfDevice offered;  // name and newest version of each applet the server offers
    };
    struct RecordedSwitch {
        std::string serial;
        std::optional<AppletsOfDevice> before;  // the device's entry, or none
        AppletsRecord::Patience patience;       // the switch's, its undo's too
    };
    std::mutex m_restoreMutex;  // guards the two below
    std::optional<PendingSwitch> m_pendingSwitch;
    std::optional<RecordedSwitch> m_recordedSwitch;

    // One workflow at a time: verification, row building and the applet workflows share the
    // members above. Only worker threads hold it for long.
    FlowMutex m_flowMutex;
    // Guards the version texts that the GUI thread reads while a workflow may write them.
    mutable std::mutex m_versionMutex;
    // The transport failure seen by the current verification, if any ("000001").
    std::string m_verifyFailureCode;
    // Guards m_deviceFailureText, which the GUI thread reads while a verification may write it.
    mutable std::mutex m_deviceFailureMutex;
    QString m_deviceFailureText;
    // Rows built by a worker, waiting for the GUI thread.
    std::mutex m_pendingRowsMutex;
    AppletRowList m_pendingRows;
    bool m_hasPendingRows = false;
    WorkerThreads m_workers;
};
