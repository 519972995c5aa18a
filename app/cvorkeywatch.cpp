// Device watching (libusb hot-plug and the once-a-second poller) and the handle table.

#include <QDebug>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>

#include "VOR_SDK.h"
#include "cvorkey.h"

namespace {
// Keeps the controller's table of listed devices current, and opens and closes the current device.
// startWatch allows one watch thread at a time. That thread runs either monitor, which keeps a
// libusb hot-plug count of matching tokens and lists, reports or disconnects as the count changes,
// or IsKeyInsert, which relists every second. m_stateMutex guards the count, the device table and
// the open result. ListDevices and disConnect take that mutex themselves, so they must be called
// without holding it. While switching, the poller pauses and a drop to zero tokens is ignored.
constexpr int kVendorId = 0x3F7C;
constexpr int kListRetryMs = 500;
constexpr int kDepartureCheckMs = 50;
// A device that vanished between its arrival event and the listing must not hold the caller.
constexpr auto kListBound = std::chrono::seconds(30);
constexpr int kPollIntervalMs = 1000;

// Accepts exactly two product IDs: 0x0891 | 0x0002 and 0x0893 | 0x0002 both give 0x0893, and any
// other ID differs in some other bit.
bool isAcceptedProduct(int productId) { return (productId | 0x0002) == 0x0893; }

// The system's reason of the device's last failed open or exchange; 0 for a device the library
// does not know, whose failure the system did not tell.
int systemErrorOf(VOR_UINT16 id) {
    VOR_UINT32 error = 0;
    // A failed query counts as no error.
    if (VOR_GetDeviceSystemError(id, &error) != VOR_RV_OK) return 0;
    return static_cast<int>(error);
}
}  // namespace

bool CVorKey::startWatch(std::function<void()> body) {
    std::lock_guard<std::mutex> lock(m_stopMutex);
    // monitorThread and isKeyInsertThread share this one thread slot, so whichever starts first is
    // the only watch, and none starts while a stop is in progress.
    if (m_watchThread.joinable() || m_stopping) {
        qDebug() << "device watching already started";
        return false;
    }
    m_watchEnded = false;
    m_watchThread = std::thread([this, body] {
        body();
        // Set under the mutex and announced, so a stopper waiting on m_stopCv learns that the body
        // has returned.
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_watchEnded = true;
        m_stopCv.notify_all();
    });
    return true;
}

void CVorKey::monitorThread() {
    qDebug() << "monitorThread"
             << "Begin";
    if (!startWatch([this] { monitor(); })) return;
    qDebug() << "monitorThread"
             << "End";
}

int CVorKey::monitor() {
    libusb_context* context = nullptr;
    int rc = libusb_init(&context);
    bool usable = rc == 0 && context != nullptr && libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG);
    if (usable) {
        std::lock_guard<std::mutex> lock(m_usbMutex);
        m_usbContext = context;
    }
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // Reset before registering, because LIBUSB_HOTPLUG_ENUMERATE makes registration deliver an
        // arrival for each matching device already attached.
        keyCount = 0;
        m_departureIgnored = false;
        m_hotplugActive = usable;
    }
    libusb_hotplug_callback_handle handle = 0;
    if (usable && monitoring) {
        rc = libusb_hotplug_register_callback(
            context,
            static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                              LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
            LIBUSB_HOTPLUG_ENUMERATE, kVendorId, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
            &CVorKey::hotplug_callback, this, &handle);
        if (rc == 0) {
            std::lock_guard<std::mutex> lock(m_usbMutex);
            m_hotplugHandle = handle;
        }
    }
    // A missing capability and a failed registration both end here, with hot-plug marked inactive
    // and the context released.
    if (!usable || rc != 0) {
        std::cout << "Error creating a hotplug callback" << std::endl;
        {
            std::lock_guard<std::mutex> lock(m_stateMutex);
            m_hotplugActive = false;
        }
        std::lock_guard<std::mutex> lock(m_usbMutex);
        if (context != nullptr) libusb_exit(context);
        m_usbContext = nullptr;
        m_hotplugHandle = 0;
        return 1;
    }
    while (monitoring) libusb_handle_events_completed(context, nullptr);
    qDebug() << "monitor exit";
    return 1;
}

int LIBUSB_CALL CVorKey::hotplug_callback(libusb_context*, libusb_device* device,
                                          libusb_hotplug_event event, void* userData) {
    // Each controller hears of its own watch only: two in one process each keep their count.
    CVorKey* self = static_cast<CVorKey*>(userData);
    // Returning 0 keeps the callback registered; returning 1 would deregister it.
    if (self == nullptr) return 0;
    try {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(device, &descriptor) != 0) return 0;
        if (!isAcceptedProduct(descriptor.idProduct)) {
            qDebug() << "not supported device pid: " << descriptor.idProduct;
            return 0;
        }
        // The action is chosen under the lock and carried out after the lock is released, because
        // ListDevices and disConnect take m_stateMutex themselves and std::mutex is not recursive.
        enum class Action { None, List, More, Ignore, Gone } action = Action::None;
        {
            std::lock_guard<std::mutex> lock(self->m_stateMutex);
            if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED) {
                qDebug() << "arrived";
                ++self->keyCount;
            } else if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT) {
                qDebug() << "left";
                --self->keyCount;
            } else {
                qDebug() << "Unhandled event " << static_cast<int>(event);
            }
            qDebug() << "keyCount:" << self->keyCount;
            // Example: with two tokens in, one leaves, the count falls from 2 to 1, and the
            // remaining token is listed again. A count below zero takes no action.
            if (self->keyCount == 1) {
                action = Action::List;
                self->m_departureIgnored = false;
            } else if (self->keyCount >= 2) {
                action = Action::More;
            } else if (self->keyCount == 0 && self->m_isSwitching) {
                action = Action::Ignore;
                self->m_departureIgnored = true;
            } else if (self->keyCount == 0) {
                action = Action::Gone;
            }
        }
        switch (action) {
            case Action::List:
                self->ListDevices();
                if (self->currentDevice() != kEmptySlot)
                    emit self->changeIsInsert(true, false);
                else
                    qDebug() << "device arrived but was not listed";
                break;
            case Action::More:
                emit self->changeIsInsert(true, true);
                break;
            case Action::Ignore:
                qDebug() << "switching should ignore left... ...";
                break;
            case Action::Gone:
                self->disConnect();
                emit self->changeIsInsert(false, false);
                break;
            case Action::None:
                break;
        }
    } catch (...) {
        qDebug() << "hotplug_callback exception";
    }
    return 0;
}

void CVorKey::isKeyInsertThread() {
    qDebug() << "isKeyInsertThread"
             << "Begin";
    if (!startWatch([this] { IsKeyInsert(); })) return;
    qDebug() << "isKeyInsertThread"
             << "End";
}

void CVorKey::isKeyInsert() { IsKeyInsert(); }

void CVorKey::IsKeyInsert() {
    while (waitUnlessStopping(kPollIntervalMs)) {
        std::lock_guard<std::mutex> poll(m_pollMutex);
        try {
            // continue still waits the full interval before the next pass.
            if (isSwitching()) continue;
            std::array<VOR_UINT16, kDeviceSlots> local;
            local.fill(kEmptySlot);
            VOR_ListDeviceHid(local.data());
            int present = 0;
            {
                std::lock_guard<std::mutex> lock(m_stateMutex);
                for (int i = 0; i < kDeviceSlots; ++i) {
                    if (local[i] != m_device[i]) {
                        m_device[i] = local[i];
                        qDebug() << "device != m_device in " << i;
                    }
                    if (local[i] != kEmptySlot) ++present;
                }
            }
            // Emitted on every pass, whether or not anything changed: inserted when any slot is
            // filled, several when more than one is.
            emit changeIsInsert(present > 0, present > 1);
        } catch (...) {
            qDebug() << "IsKeyInsert exception";
        }
    }
}

bool CVorKey::listInto(std::array<VOR_UINT16, kDeviceSlots>& table) {
    auto deadline = std::chrono::steady_clock::now() + kListBound;
    for (;;) {
        table.fill(kEmptySlot);
        VOR_ListDeviceHid(table.data());
        // Each listing is checked only after its 500 ms wait, so even an immediate hit returns
        // after about half a second. When stopping, the last listing decides.
        if (!waitUnlessStopping(kListRetryMs)) return table[0] != kEmptySlot;
        if (table[0] != kEmptySlot) return true;
        // The deadline is checked only after a miss, so the bound can be passed by one more
        // listing and wait.
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
}

void CVorKey::ListDevices() {
    std::array<VOR_UINT16, kDeviceSlots> local;
    if (!listInto(local)) qDebug() << "ListDevices: no device listed in time";
    std::lock_guard<std::mutex> lock(m_stateMutex);
    for (int i = 0; i < kDeviceSlots; ++i) {
        qDebug() << "device id:" << local[i];
        // Copied even after a timeout, when every slot is kEmptySlot, so a failed listing clears
        // the table.
        m_device[i] = local[i];
    }
}

bool CVorKey::waitForDeparture(std::chrono::milliseconds bound) {
    const VOR_UINT16 leaving = connectedID();
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        std::array<VOR_UINT16, kDeviceSlots> table;
        table.fill(kEmptySlot);
        VOR_ListDeviceHid(table.data());
        // Succeeds as soon as the connected ID is missing from a fresh listing. Polls every 50 ms;
        // a passed bound or the start of stopping both give false.
        if (std::find(table.begin(), table.end(), leaving) == table.end()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (!waitUnlessStopping(kDepartureCheckMs)) return false;
    }
}

void CVorKey::connectDevice() {
    VOR_UINT16 id = currentDevice();
    VOR_RV rv = VOR_ConnetDeviceHid(id);
    const int refusal = rv == VOR_RV_OK ? 0 : systemErrorOf(id);
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // Recorded even when the open failed, so deviceFault can report the refusal later.
        m_connectedID = id;
        m_openRefusal = refusal;
    }
    if (rv != VOR_RV_OK) error_exit("cannot find VorlnaeWallet");
    if (refusal != 0) qDebug().noquote() << "device open refused:" << std::strerror(refusal);
}

DeviceFault CVorKey::deviceFault() const {
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // An open refusal takes precedence over any read failure of the current device.
        if (m_openRefusal != 0) return {DeviceFault::Kind::OpenRefused, m_openRefusal};
    }
    const int error = systemErrorOf(currentDevice());
    if (error != 0) return {DeviceFault::Kind::ReadFailed, error};
    return {};
}

void CVorKey::disConnect() {
    qDebug() << "disConnect"
             << "Begin";
    try {
        VOR_UINT16 id = currentDevice();
        qDebug() << id << " will disconnect!";
        // An empty slot skips the library call. Slot 0 is cleared below even when the call fails
        // or throws.
        if (id != kEmptySlot && VOR_DisconnetDeviceHid(id) != VOR_RV_OK)
            qDebug() << "disconnect device failed!";
    } catch (...) {
        qDebug() << "disconnect catch err!";
    }
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_device[0] = kEmptySlot;
    }
    qDebug() << "disConnect"
             << "End";
}

void CVorKey::disConnectThread() {
    qDebug() << "disConnectThread"
             << "Begin";
    // When no worker starts, the disconnect runs on the calling thread.
    if (!startWorker([this] { disConnect(); })) disConnect();
    qDebug() << "disConnectThread"
             << "End";
}
