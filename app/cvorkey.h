#pragma once
// The device controller: device watching, the handle table, device queries, the device receipt
// and the script runners, reported to the user interface through signals.

#include <libusb-1.0/libusb.h>
#include <vorlanewallet.pb.h>

#include <QMap>
#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VOR_Types.h"
#include "busyreturns.h"
#include "busystate.h"
#include "cvorkeyhelpers.h"
#include "cvorkeytypes.h"

class CVorKey : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool getIskeyInsert READ getIskeyInsert)

public:
    static constexpr int kDeviceSlots = 8;
    static constexpr VOR_UINT16 kEmptySlot = 0xffff;

    CVorKey();
    ~CVorKey() override;

    bool getIskeyInsert() const;

    // User log and error texts.
    void _Init();
    QString _getText(const QString& key) const;
    void LogToText(QString text);

    // Handle table (guarded; slot 0 is the device every operation addresses).
    VOR_UINT16 currentDevice() const;
    std::array<VOR_UINT16, kDeviceSlots> deviceTable() const;
    VOR_UINT16 connectedID() const;
    bool isSwitching() const;

    // Device watching.
    int monitor();
    static int LIBUSB_CALL hotplug_callback(libusb_context* ctx, libusb_device* device,
                                            libusb_hotplug_event event, void* user_data);
    void IsKeyInsert();
    void ListDevices();
    // Waits, up to bound, until the connected device is no longer listed, as a device leaves
    // when it restarts; false when it was still listed at the bound.
    bool waitForDeparture(std::chrono::milliseconds bound);
    void disConnect();

    // Device queries.
    bool isApduSuccess(std::string answer);
    bool IsBootLoader();
    std::string GetBootLoaderSN();
    std::string GetBootLoaderDeviceCert();
    std::string getBootLoaderVersion();
    std::string GetHardwareModle();
    KeyDeviceInfo GetDeviceInfo();
    // The same for the device of `deviceID`, which need not be the connected one.
    KeyDeviceInfo deviceInfoOf(VOR_UINT16 deviceID);
    std::string GetDeviceCert();
    AppletVersionMap GetAppletVersionMap();
    // Every applet of the device with its version; false when the list or any one version
    // could not be read.
    bool readEveryAppletVersion(VOR_UINT16 deviceID, AppletVersionMap& versions);
    std::vector<std::string> GetAppletVersion();
    std::string Hex2AscII(std::string hex);

    // Device receipt for the update server.
    std::string GetRecipt(const std::string& serveCert, const std::string& pubKey,
                          const vorlanewallet::EnvType& envType);

    // Script files and applet runners.
    std::vector<std::string> GetScriptFromFile(std::string fileName);
    int InstallScript(const VOR_UINT16& deviceID, const DisplayKeyInfo& info);
    // The install runner, telling whether the applet was installed.
    bool installApplet(const VOR_UINT16& deviceID, const DisplayKeyInfo& info);
    int UpdateScript(const VOR_UINT16& deviceID, const DisplayKeyInfo& info);
    int DeleteScript(const VOR_UINT16& deviceID, const DisplayKeyInfo& info);
    void InstallScriptThread(const VOR_UINT16& deviceID, const DisplayKeyInfo& info);
    void UpdateScriptThread(const VOR_UINT16& deviceID, const DisplayKeyInfo& info);
    void DeleteScriptThread(const VOR_UINT16& deviceID, const DisplayKeyInfo& info);

    // Firmware, bootloader and Bluetooth runners. The firmware and bootloader runners return 0
    // when the run succeeded and 1 when it failed, so the firmware workflow can stop after a
    // failed one.
    int CosUpdateScript(const VOR_UINT16& deviceID);
    int BootloaderUpdateScript(const VOR_UINT16& deviceID);
    int ToothUpdateScript(const VOR_UINT16& deviceID,
                          const std::vector<std::string>& imgScriptList);
    void CosUpdateScriptThread(const VOR_UINT16& deviceID);

    // Device-screen images (runs on the caller's thread).
    void ExcuteImageScript(const VOR_UINT16& deviceID, const std::vector<std::string>& list);
    void ExcuteImageScriptThread(const std::vector<std::string>& imgScriptList);

    Q_INVOKABLE void disConnectThread();
    Q_INVOKABLE void isKeyInsertThread();
    Q_INVOKABLE void isKeyInsert();
    Q_INVOKABLE void monitorThread();
    Q_INVOKABLE void converDeviceThread(const VOR_UINT16& deviceID, bool isVM2BL = true);
    Q_INVOKABLE int ConvertDevice(const VOR_UINT16& deviceID, bool isVM2BL = true);
    Q_INVOKABLE void doDeviceConvert(bool isVM2BL = true);
    // Run by a switch to bootloader mode with the device's exchange lock held, right before the
    // switch command; false refuses the switch, and nothing is sent. `undo` is run when the
    // switch fails after its preparation, whatever the device made of the command. Set before
    // any switch.
    using SwitchPreparation = std::function<bool(VOR_UINT16 deviceID)>;
    using SwitchUndo = std::function<void(VOR_UINT16 deviceID)>;
    void setSwitchPreparation(SwitchPreparation prepare, SwitchUndo undo = {});
    // True when the run succeeded.
    Q_INVOKABLE bool doCosUpdate();
    Q_INVOKABLE bool doBootloaderUpdate();
    Q_INVOKABLE void doToothUpdate(std::vector<std::string> imgScriptList);
    Q_INVOKABLE void connectDevice();
    // What made the device unusable since connectDevice: its open refused, or its last
    // exchange failed; None when it opened and its last exchange succeeded or only timed out.
    DeviceFault deviceFault() const;
    Q_INVOKABLE void testGetBLCert();
    Q_INVOKABLE std::string getCosversion();
    Q_INVOKABLE std::string getBluetoothversion();
    Q_INVOKABLE void testGetCosversion();
    Q_INVOKABLE bool isSelectBootlooaderAppSuccess();
    Q_INVOKABLE QString getBootLoaderCurrentState();
    Q_INVOKABLE void testGetBootLoaderSN();
    Q_INVOKABLE void isSuspend(const bool& isSwitching);

    // The program's busy state (changeBusy), derived from the operations that run. The runners
    // never tell it: each runs in the place of the model's operation that called it, and that
    // operation's end, after the runner's, ends the state.
    BusyState& busy() { return m_busy; }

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
    // One raw APDU through the library: the answer text, or the library's nonzero code.
    VOR_RV exchange(VOR_UINT16 deviceID, const std::string& apdu, std::string& answer);
    // A raw query: exchange and status test; false (with the query's log lines) on failure.
    bool query(VOR_UINT16 deviceID, const char* name, const std::string& apdu, std::string& answer);
    bool selectFirst(VOR_UINT16 deviceID);
    // Under the device lock, the optional SELECT and then the query on the current device; the
    // answer, or an exception on any failure.
    std::string lockedQuery(const char* name, const std::string& apdu, bool withSelect);
    // Under the device lock, fn for each applet, with a null version when it could not be read;
    // false (logged) when the applets could not be listed.
    bool forEachAppletVersion(
        VOR_UINT16 id, const std::function<void(const std::string& aid, const char* version)>& fn);
    std::string queryWithoutStatus(const char* name, const std::string& apdu);
    std::string queryVersion(const char* name, const char* logLine, const std::string& apdu,
                             bool selectFirst);
    // Reads a switch script whole, its lines joined; false when missing, unreadable or too long.
    bool readSwitchScript(const std::string& fileName, std::string& apdu);
    // A script file's lines; throws (after the empty log line) when none carries an APDU.
    std::vector<std::string> loadScript(const char* fileName, const char* emptyLog);
    // Sends an applet script: every answer but the first judged, progress over span.
    void runAppletScript(const VOR_UINT16& deviceID, const std::vector<std::string>& lines,
                         const DisplayKeyInfo& info, double span, const char* name);
    // Developer log lines of a system script run.
    struct SystemScriptLog {
        const char* error;
        const char* apdu;
        const char* code;
    };
    // Sends a system script, every answer judged; onLine reports each line taken.
    void runSystemScript(const VOR_UINT16& deviceID, const std::vector<std::string>& lines,
                         const SystemScriptLog& log,
                         const std::function<void(bool first, float progress)>& onLine);
    // The firmware script run shared by the firmware and bootloader updates, and its failure.
    void runFirmwareScript(const VOR_UINT16& deviceID, const SystemScriptLog& log);
    void firmwareScriptFailed(const char* logLine);
    // An applet runner whose thread could not start fails as its run would.
    void runnerNotStarted(const char* runner);
    // Lists the present devices into the table; false when slot 0 stayed empty.
    bool listInto(std::array<VOR_UINT16, kDeviceSlots>& table);

    void setSwitching(bool isSwitching);
    // Clears the switching flag (announcing it) when it is set.
    void clearSwitching();
    // Reports a departure that was ignored while switching, once the flag is clear.
    void reevaluatePresence();

    // Starts the one device-watch thread running body; false when watching already started.
    bool startWatch(std::function<void()> body);
    // Runs fn on a detached thread that the destructor waits for (bounded), in a place beside
    // the operation that starts it, if one runs; false when no thread could be started.
    bool startWorker(std::function<void()> fn);
    bool stopping() const;
    // Sleeps up to ms, returning early (false) when the controller is being destroyed.
    bool waitUnlessStopping(int ms);

    libusb_context* m_usbContext;
    int m_hotplugHandle;
    VOR_UINT16 m_device[kDeviceSlots];
    VOR_UINT16 m_connectedID;
    int m_openRefusal = 0;  // the system's reason the last connectDevice failed; 0 when it opened
    bool m_isKeyInsert;
    QString m_bootLoaderState;
    bool m_isSwitching;
    QMap<QString, QString> m_errorTexts;
    SwitchPreparation m_switchPreparation;
    SwitchUndo m_switchUndo;

    // Guards m_device, m_connectedID, m_openRefusal, m_bootLoaderState, m_isSwitching and the
    // presence state.
    mutable std::mutex m_stateMutex;
    int keyCount = 0;                 // accepted devices present, per the hot-plug watch
    bool m_departureIgnored = false;  // the last device left while switching
    bool m_hotplugActive = false;

    // Declared first, so it goes last: once m_busy is gone, no end is posted to it.
    BusyReturns m_busyReturns{m_busy};
    BusyState m_busy;

    std::atomic<bool> monitoring{true};
    std::mutex m_usbMutex;  // guards m_usbContext and m_hotplugHandle
    std::thread m_watchThread;
    bool m_watchEnded = false;  // guarded by m_stopMutex
    std::mutex m_pollMutex;

    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_stopMutex;
    std::condition_variable m_stopCv;
    int m_workers = 0;  // guarded by m_stopMutex
};
