// APDU exchange, the status-word test and the device queries.

#include <QDebug>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "VOR_SDK.h"
#include "cvorkey.h"
#include "devicelock.h"

namespace {
constexpr size_t kApduBuffer = 4102;  // the command text with its terminating zero

const char kSelect[] = "00a40400";
const char kCertApdu[] = "80cabf2106a60483021518";
const char kBootloaderVersionApdu[] = "80ca8009";
const char kCosVersionApdu[] = "80cb800005dfff028003";
const char kBluetoothVersionApdu[] = "80cb800005dfff028100";
const char kBootloaderMarker[] = "d0426f6f746c6f61646572";

// A library field may fill its whole size with no terminating zero. strnlen stops at size, so a
// full field gives size characters and never reads past it.
std::string fixedText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

// Releases a result string of the library at the end of a scope.
struct ResultText {
    char* text = nullptr;
    // Only a pointer the library actually filled is freed, so a call that left it null frees
    // nothing.
    ~ResultText() {
        if (text != nullptr) VOR_FreeMemory(text);
    }
};
}  // namespace

// Bad input and shutdown throw instead of returning a code, so every caller must catch. On a
// library error, answer is left untouched and rv is returned. A null response becomes an empty
// answer.
VOR_RV CVorKey::exchange(VOR_UINT16 deviceID, const std::string& apdu, std::string& answer) {
    // An empty command would wait out the device's whole answer time-out; one that does not fit
    // the buffer would be cut. Neither is sent.
    if (apdu.empty()) throw std::invalid_argument("empty APDU");
    if (apdu.size() >= kApduBuffer) throw std::length_error("APDU too long");
    if (stopping()) throw std::runtime_error("controller is shutting down");
    // On the stack: a heap block of this size costs every script line more than the copy.
    char buffer[kApduBuffer] = {};
    std::memcpy(buffer, apdu.data(), apdu.size());
    ResultText response;
    VOR_RV rv = VOR_SendOneApdu(deviceID, buffer, &response.text);
    if (rv != VOR_RV_OK) {
        std::cout << "VOR_SendOneApdu error" << std::flush;
        return rv;
    }
    answer = response.text != nullptr ? response.text : "";
    return VOR_RV_OK;
}

// The comparisons are case-sensitive. "0102905a" passes, "0102905A" fails, "6a82" fails, and "900"
// fails because it is shorter than four characters.
bool CVorKey::isApduSuccess(std::string answer) {
    try {
        qDebug() << "isApduSuccess"
                 << ":" << answer.c_str();
        if (answer == "9000") return true;
        if (answer.size() >= 4) {
            std::string sw = answer.substr(answer.size() - 4);
            if (sw == "9000" || sw == "905a") return true;
            qDebug() << "isApduSuccess"
                     << "error,because of response not return 9000";
            return false;
        }
        qDebug() << "isApduSuccess"
                 << "error,because of ConverScript response_code less than 4!";
        return false;
    } catch (...) {
        qDebug() << "isApduSuccess"
                 << "error,because of exception";
        return false;
    }
}

// Exceptions from exchange pass through to the caller. On true, answer holds the whole response,
// status word included.
bool CVorKey::query(VOR_UINT16 deviceID, const char* name, const std::string& apdu,
                    std::string& answer) {
    if (exchange(deviceID, apdu, answer) != VOR_RV_OK) return false;
    if (!isApduSuccess(answer)) {
        qDebug() << name << " has error:" << apdu.c_str();
        return false;
    }
    return true;
}

// Takes no lock of its own. lockedQuery calls it while already holding the device lock.
bool CVorKey::selectFirst(VOR_UINT16 deviceID) {
    std::string answer;
    if (query(deviceID, "isSelectBootlooaderAppSuccess", kSelect, answer)) return true;
    qDebug() << "isSelectBootlooaderAppSuccess:false";
    return false;
}

// One lock covers both the select and the command, so nothing can be sent in between. Every
// failure throws, and the public queries catch it.
std::string CVorKey::lockedQuery(const char* name, const std::string& apdu, bool withSelect) {
    VOR_UINT16 id = currentDevice();
    std::string answer;
    DeviceLock lock(id);
    if (withSelect && !selectFirst(id)) throw std::runtime_error("select failed");
    if (!query(id, name, apdu, answer)) throw std::runtime_error("query failed");
    return answer;
}

bool CVorKey::isSelectBootlooaderAppSuccess() {
    qDebug() << "isSelectBootlooaderAppSuccess"
             << "Begin";
    bool ok = false;
    try {
        std::string answer;
        ok = query(currentDevice(), "isSelectBootlooaderAppSuccess", kSelect, answer);
    } catch (...) {
        ok = false;
    }
    if (!ok)
        qDebug() << "isSelectBootlooaderAppSuccess"
                 << " throw error";
    qDebug() << "isSelectBootlooaderAppSuccess"
             << "End";
    return ok;
}

bool CVorKey::IsBootLoader() {
    qDebug() << "IsBootLoader"
             << "Begin";
    bool result = false;
    try {
        std::string answer;
        if (!query(currentDevice(), "IsBootLoader", kSelect, answer))
            throw std::runtime_error("select failed");
        // Only an answer that contains the marker changes the stored state. Otherwise the last
        // stored state stays as it was.
        if (answer.find(kBootloaderMarker) != std::string::npos) {
            // Takes the four digits just before the final four-digit status word. For example,
            // "...12349000" gives "1234". The marker alone is 22 characters, so size() - 8 cannot
            // underflow here.
            QString state = QString::fromStdString(answer.substr(answer.size() - 8, 4));
            {
                // m_bootLoaderState is written and read under the same mutex;
                // getBootLoaderCurrentState takes that mutex to read it.
                std::lock_guard<std::mutex> lock(m_stateMutex);
                m_bootLoaderState = state;
            }
            qDebug() << "BL status code: " << state;
            result = true;
        }
    } catch (...) {
        qDebug() << "IsBootLoader"
                 << " throw error";
        result = false;
    }
    qDebug() << "IsBootLoader"
             << "End";
    return result;
}

QString CVorKey::getBootLoaderCurrentState() {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_bootLoaderState;
}

std::string CVorKey::GetBootLoaderSN() {
    qDebug() << "GetBootLoaderSN"
             << "Begin";
    std::string sn;
    try {
        std::string answer = lockedQuery("GetBootLoaderSN", kCertApdu, true);
        qDebug() << "getBLCertApdu response_code:" << answer.c_str();
        // The serial is the 32 hex digits after the tag "9310", decoded to 16 characters. find
        // guarantees at + 4 <= size, and substr stops at the end of the answer if fewer than 32
        // digits follow.
        size_t at = answer.find("9310");
        if (at == std::string::npos) {
            qDebug() << "Find key sn 9310 failed.";
            throw std::runtime_error("no serial");
        }
        sn = Hex2AscII(answer.substr(at + 4, 32));
        qDebug() << "BootLoaderSNString:" << sn.c_str();
    } catch (...) {
        qDebug() << "GetBootLoaderSN"
                 << " throw error";
        sn.clear();
    }
    qDebug() << "GetBootLoaderSN"
             << "End";
    return sn;
}

std::string CVorKey::queryWithoutStatus(const char* name, const std::string& apdu) {
    qDebug() << name << "Begin";
    std::string result;
    try {
        std::string answer = lockedQuery(name, apdu, true);
        // Only a "9000" ending is removed. An answer ending "905a" passes query but returns empty
        // here; for example, "abcd9000" gives "abcd".
        if (answer.size() >= 4 && answer.compare(answer.size() - 4, 4, "9000") == 0)
            result = answer.substr(0, answer.size() - 4);
        qDebug() << "BootLoaderCertString:" << result.c_str();
    } catch (...) {
        qDebug() << name << " throw error";
        result.clear();
    }
    qDebug() << name << "End";
    return result;
}

std::string CVorKey::GetBootLoaderDeviceCert() {
    return queryWithoutStatus("GetBootLoaderDeviceCert", kCertApdu);
}

std::string CVorKey::getBootLoaderVersion() {
    return queryWithoutStatus("getBootLoaderVersion", kBootloaderVersionApdu);
}

// Returns the first four hex digits of an answer of at least eight characters. Anything shorter,
// or any failure, gives an empty string. The Bluetooth query skips the select.
std::string CVorKey::queryVersion(const char* name, const char* logLine, const std::string& apdu,
                                  bool withSelect) {
    qDebug() << name << "Begin";
    std::string result;
    try {
        std::string answer = lockedQuery(name, apdu, withSelect);
        qDebug() << logLine << answer.c_str();
        if (answer.size() < 8) throw std::runtime_error("short version answer");
        result = answer.substr(0, 4);
    } catch (...) {
        qDebug() << name << " throw error";
        result.clear();
    }
    qDebug() << name << "End";
    return result;
}

std::string CVorKey::getCosversion() {
    return queryVersion("getCosversion", "cos version from key:", kCosVersionApdu, true);
}

std::string CVorKey::getBluetoothversion() {
    return queryVersion("getBluetoothversion",
                        "blue tooth version from key:", kBluetoothVersionApdu, false);
}

// Each pair of hex digits becomes one character, so "5652" gives "VR". A non-hex character ends
// its pair early, keeping the digits before it: "4g" gives 4. A single trailing digit gives its
// own value.
std::string CVorKey::Hex2AscII(std::string hex) {
    std::string text;
    for (size_t i = 0; i < hex.size(); i += 2) {
        std::string pair = hex.substr(i, 2);
        int value = 0;
        for (char c : pair) {
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                break;
            value = value * 16 + digit;
        }
        text.push_back(static_cast<char>(value));
    }
    return text;
}

std::string CVorKey::GetHardwareModle() {
    std::string sn = GetBootLoaderSN();
    // rfind with position 0 is a prefix test. An empty serial from a failed query yields the
    // second name.
    return sn.rfind("VORIO", 0) == 0 ? "VorlaneORB" : "VorlaneSBR";
}

KeyDeviceInfo CVorKey::GetDeviceInfo() { return deviceInfoOf(connectedID()); }

// No DeviceLock is taken here. If the library fails, the result is a record of empty texts and
// zero retry counts.
KeyDeviceInfo CVorKey::deviceInfoOf(VOR_UINT16 deviceID) {
    try {
        VOR_DeviceInfoRecord record{};
        if (VOR_GetDeviceInfo(deviceID, &record) != VOR_RV_OK) {
            qDebug() << "get device info error";
            return KeyDeviceInfo{};
        }
        KeyDeviceInfo info;
        info.label = fixedText(record.label, sizeof(record.label));
        info.serialNumber = fixedText(record.serialNumber, sizeof(record.serialNumber));
        info.bluetoothVersion = fixedText(record.bluetoothVersion, sizeof(record.bluetoothVersion));
        info.firmwareVersion = fixedText(record.firmwareVersion, sizeof(record.firmwareVersion));
        info.pinRetriesLeft = record.pinRetriesLeft;
        info.pinRetriesMax = record.pinRetriesMax;
        return info;
    } catch (...) {
        LogToText("GetDeviceInfo" + m_errorTexts.value("Error"));
        return KeyDeviceInfo{};
    }
}

std::string CVorKey::GetDeviceCert() {
    try {
        ResultText cert;
        // A null certificate is treated the same as a failed call: the result is an empty string.
        if (VOR_GetDeviceCert(connectedID(), &cert.text) != VOR_RV_OK || cert.text == nullptr)
            return std::string();
        return std::string(cert.text);
    } catch (...) {
        LogToText(m_errorTexts.value("ErrorCert"));
        return std::string();
    }
}

// The lock covers the enumeration and every version read. The applet list is split on spaces with
// empty pieces skipped. fn gets nullptr for an applet whose version read failed, so each caller
// decides what to do. The result is false only when the enumeration itself fails.
bool CVorKey::forEachAppletVersion(
    VOR_UINT16 id, const std::function<void(const std::string& aid, const char* version)>& fn) {
    DeviceLock lock(id);
    ResultText list;
    if (VOR_EnumApplets(id, &list.text) != VOR_RV_OK || list.text == nullptr) {
        qDebug() << "VOR_EnumApplets error";
        return false;
    }
    for (const std::string& aid : split(list.text, ' ', true)) {
        ResultText version;
        if (VOR_GetAppletVersion(id, aid.c_str(), &version.text) != VOR_RV_OK) {
            qDebug() << "VOR_GetAppletVersion error" << aid.c_str();
            fn(aid, nullptr);
        } else {
            fn(aid, version.text);
        }
    }
    return true;
}

AppletVersionMap CVorKey::GetAppletVersionMap() {
    AppletVersionMap versions;
    try {
        bool listed = forEachAppletVersion(
            connectedID(), [&versions](const std::string& aid, const char* version) {
                // Applets whose version could not be read are left out of the map without any log
                // entry.
                if (version == nullptr) return;
                versions[aid] = version;
                qDebug() << "appid: " << aid.c_str() << "\t"
                         << "version : " << version;
            });
        if (!listed) throw std::runtime_error("enum applets failed");
    } catch (...) {
        qDebug() << "GetAppletVersionMap"
                 << "catch err";
        LogToText("GetAppletVersionMap" + m_errorTexts.value("Error"));
        versions.clear();
    }
    return versions;
}

// The map keeps every version that was read, even when the result is false. The result is true
// only if the list was read and no version read failed. Exceptions are swallowed without a log
// entry.
bool CVorKey::readEveryAppletVersion(VOR_UINT16 deviceID, AppletVersionMap& versions) {
    versions.clear();
    bool everyVersionRead = true;
    bool listed = false;
    try {
        listed = forEachAppletVersion(deviceID, [&](const std::string& aid, const char* version) {
            if (version == nullptr)
                everyVersionRead = false;
            else
                versions[aid] = version;
        });
    } catch (...) {
        // The list stays unread.
    }
    return listed && everyVersionRead;
}

std::vector<std::string> CVorKey::GetAppletVersion() {
    std::vector<std::string> versions;
    try {
        // The enumeration result is ignored, so a failed listing gives an empty vector with no
        // log. Versions come in enumeration order, and duplicates are kept.
        forEachAppletVersion(connectedID(),
                             [&versions](const std::string& aid, const char* version) {
                                 if (version == nullptr) return;
                                 versions.push_back(version);
                                 std::cout << aid << " version : " << version << std::endl;
                             });
    } catch (...) {
        LogToText("GetAppletVersion" + m_errorTexts.value("Error"));
        versions.clear();
    }
    return versions;
}

void CVorKey::testGetBLCert() { qDebug() << "testGetBLCert:" << GetBootLoaderDeviceCert().c_str(); }

void CVorKey::testGetCosversion() { qDebug() << "Key Cos Version:" << getCosversion().c_str(); }

// The result is discarded; only GetBootLoaderSN's own debug lines show it.
void CVorKey::testGetBootLoaderSN() { GetBootLoaderSN(); }
