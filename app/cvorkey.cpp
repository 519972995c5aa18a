/*
 * Implements the controller's lifetime, its log and text helpers, the guarded handle-table
 * accessors, the switching state and its worker threads. The constructor marks every handle slot
 * empty and wires the busy state to changeBusy and to BusyReturns. Workers are counted under
 * m_stopMutex and notify m_stopCv as they end. The destructor sets m_stopping, deregisters the
 * hot-plug callback, waits a bounded time for the watch thread, exits libusb and then waits a
 * bounded time for the worker count to reach zero. waitUnlessStopping sleeps on the same condition
 * variable, so sleeping workers wake at shutdown.
 */
#include "cvorkey.h"

#include <QDebug>
#include <chrono>
#include <ctime>
#include <system_error>

#include "threadstart.h"

namespace {
// Workers still running at shutdown are abandoned between lines; this bounds the wait for the
// line in flight.
constexpr auto kWorkerShutdownWait = std::chrono::seconds(10);
// Bound on waiting for m_watchEnded before the watch thread is detached instead of joined.
constexpr auto kWatchShutdownWait = std::chrono::seconds(40);
}  // namespace

CVorKey::CVorKey()
    : QObject(nullptr),
      m_usbContext(nullptr),
      m_hotplugHandle(0),
      m_connectedID(0),
      m_isKeyInsert(false),
      m_isSwitching(false),
      m_busy([this](bool running) { emit changeBusy(running); }, [this] { m_busyReturns.post(); }) {
    // kEmptySlot marks a slot holding no device.
    for (auto& slot : m_device) slot = kEmptySlot;
    monitoring = true;
    _Init();
}

CVorKey::~CVorKey() {
    qDebug() << "~CVorKey"
             << "Begin";
    {
        // Set under m_stopMutex so a thread in waitUnlessStopping cannot miss it between its
        // predicate check and its wait.
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopCv.notify_all();
    monitoring = false;
    {
        // Deregistering first stops new hot-plug callbacks before the wait for the watch thread.
        std::lock_guard<std::mutex> lock(m_usbMutex);
        if (m_hotplugHandle != 0) {
            qDebug() << "deregister_callback";
            libusb_hotplug_deregister_callback(m_usbContext, m_hotplugHandle);
            m_hotplugHandle = 0;
        }
    }
    if (m_watchThread.joinable()) {
        std::unique_lock<std::mutex> lock(m_stopMutex);
        // A watch thread that does not report its end in time is detached, so destruction is not
        // blocked on it.
        bool ended = m_stopCv.wait_for(lock, kWatchShutdownWait, [this] { return m_watchEnded; });
        lock.unlock();
        if (ended) {
            m_watchThread.join();
        } else {
            qDebug() << "~CVorKey watch thread did not end";
            m_watchThread.detach();
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_usbMutex);
        // A registration made after the deregistration above (the watch thread was just
        // starting) is undone here.
        if (m_hotplugHandle != 0) {
            qDebug() << "deregister_callback";
            libusb_hotplug_deregister_callback(m_usbContext, m_hotplugHandle);
            m_hotplugHandle = 0;
        }
        // Runs only after the watch thread was joined or detached and every callback was
        // deregistered.
        if (m_usbContext != nullptr) {
            qDebug() << "libusb_exit";
            libusb_exit(m_usbContext);
            m_usbContext = nullptr;
        }
    }
    {
        std::unique_lock<std::mutex> lock(m_stopMutex);
        // Bounded wait: workers that are still running are logged and left, not joined.
        if (!m_stopCv.wait_for(lock, kWorkerShutdownWait, [this] { return m_workers == 0; }))
            qDebug() << "~CVorKey workers still running:" << m_workers;
    }
    qDebug() << "~CVorKey"
             << "End";
}

void CVorKey::_Init() {
    m_errorTexts.insert("Error", " error, please try again.");
    m_errorTexts.insert("ErrorCert", "GetDeviceCert error, please try again.");
    m_errorTexts.insert("Error1", " application is being uninstalled.");
    m_errorTexts.insert("Error21", "Fail to uninstall ");
    m_errorTexts.insert("Error22", " application, an error occurred in APDU sending.");
    m_errorTexts.insert("Error3", " application has been uninstalled.");
    m_errorTexts.insert("Error4", " application is being installed.");
    m_errorTexts.insert("Error51", "Fail to install ");
    m_errorTexts.insert("Error52", " application, an error occurred in APDU sending.");
    m_errorTexts.insert("Error6", "Fail to install");
    m_errorTexts.insert("Error7", " application has been installed. The current version is ");
    m_errorTexts.insert("Error8", "Script missing.");
    m_errorTexts.insert("Error9", "Your device is switching..");
    m_errorTexts.insert("Error10", "Fail to convert device, script missing.");
    m_errorTexts.insert("Error01", "Fail to conver device, an error occurred in APDU sending.");
    m_errorTexts.insert("Error02", "Convert device success!");
    m_errorTexts.insert("Error03",
                        "Fail to Excute Image Script, an error occurred in APDU sending.");
}

QString CVorKey::_getText(const QString& key) const { return m_errorTexts.value(key); }

// Writes the raw text to the debug log, then emits it prefixed with the local date and time
// (strftime's %X gives the locale's time). The static mutex orders stamping and emission across
// worker threads.
void CVorKey::LogToText(QString text) {
    qDebug() << text;
    static std::mutex logMutex;
    std::lock_guard<std::mutex> lock(logMutex);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64] = {0};
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %X", &local);
    emit changeLogText(QString::fromLocal8Bit(stamp) + " " + text);
}

bool CVorKey::getIskeyInsert() const { return m_isKeyInsert; }

VOR_UINT16 CVorKey::currentDevice() const {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_device[0];
}

std::array<VOR_UINT16, CVorKey::kDeviceSlots> CVorKey::deviceTable() const {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    std::array<VOR_UINT16, kDeviceSlots> table{};
    // Copied under the lock, so callers get one consistent snapshot of all slots.
    for (int i = 0; i < kDeviceSlots; ++i) table[i] = m_device[i];
    return table;
}

VOR_UINT16 CVorKey::connectedID() const {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_connectedID;
}

bool CVorKey::isSwitching() const {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_isSwitching;
}

// Ending a switch re-checks presence, so a departure ignored during the switch is reported now.
void CVorKey::isSuspend(const bool& isSwitching) {
    setSwitching(isSwitching);
    if (!isSwitching) reevaluatePresence();
}

void CVorKey::setSwitching(bool isSwitching) {
    // The signal is sent before m_stateMutex is taken, so a directly connected slot that calls
    // isSwitching() does not block on it; such a slot may still read the old value.
    emit changeIsSwitching(isSwitching);
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_isSwitching = isSwitching;
}

void CVorKey::clearSwitching() {
    // Announces only when the flag was set, so no repeated changeIsSwitching(false) is sent.
    if (isSwitching()) setSwitching(false);
}

void CVorKey::reevaluatePresence() {
    bool gone;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // Gone only when hot-plug watching is active, no switch runs, a departure was ignored and
        // no accepted device remains. The flag is cleared under the lock, so that departure is
        // reported once.
        gone = m_hotplugActive && !m_isSwitching && m_departureIgnored && keyCount <= 0;
        if (gone) m_departureIgnored = false;
    }
    if (!gone) return;
    qDebug() << "device left while switching";
    // Called after m_stateMutex is released.
    disConnect();
    emit changeIsInsert(false, false);
}

bool CVorKey::startWorker(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        // Counted before the thread starts, so the destructor's wait covers a worker that has not
        // run yet.
        ++m_workers;
    }
    try {
        // The captured place keeps the busy state up while the worker runs beside the operation
        // that started it; it is empty when nothing runs.
        startThread([this, fn = std::move(fn), place = m_busy.joinIfRunning()]() mutable {
            try {
                fn();
            } catch (...) {
                qDebug() << "worker caught an exception";
            }
            // The place ends before the count drops, so once the destructor sees zero workers, no
            // worker still holds a place.
            place = BusyPlace();
            std::lock_guard<std::mutex> lock(m_stopMutex);
            --m_workers;
            m_stopCv.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        // The task and its place went with the thread that never started.
        qDebug() << "worker could not be started:" << e.what();
        std::lock_guard<std::mutex> lock(m_stopMutex);
        --m_workers;
        return false;
    }
    return true;
}

bool CVorKey::stopping() const { return m_stopping.load(); }

bool CVorKey::waitUnlessStopping(int ms) {
    std::unique_lock<std::mutex> lock(m_stopMutex);
    // True when the full ms passed without stopping; wait_for with a predicate returns the
    // predicate's final value, which is inverted here.
    return !m_stopCv.wait_for(lock, std::chrono::milliseconds(ms),
                              [this] { return m_stopping.load(); });
}
