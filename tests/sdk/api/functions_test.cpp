// The exported device functions on registered and unregistered handles.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "apitestsupport.h"
#include "context/autocontextmanager.h"
#include "exportguard.h"
#include "libraryversion.h"

using namespace apitest;

namespace {

// Command prefix used for every device-info read; the test expects each read as this prefix plus a
// four-digit suffix.
const std::string kGetData = "80cb800005dfff02";

class Functions : public ConnectedFixture {
protected:
    // Queues replies in order, one for each command the library sends, each given as hex text.
    void answer(std::initializer_list<const char*> answers) {
        for (const char* a : answers) device.responder->push(hex(a));
    }
};

// Every function that takes a handle, on one the registry does not hold.
struct UnregisteredCase {
    const char* name;
    // Makes the call on handle `h` and sets `touched` if it wrote to its output.
    std::function<uint64_t(VOR_UINT16, bool& touched)> call;
    uint64_t code;
};

class Unregistered : public ApiFixture, public ::testing::WithParamInterface<UnregisteredCase> {};

template <class F>
uint64_t textCall(F f, bool& touched) {
    // The out-pointer starts at a local sentinel rather than null, so any write, even a null,
    // shows as touched.
    char sentinel = 0;
    char* out = &sentinel;
    const uint64_t rv = f(&out);
    touched = out != &sentinel;
    return rv;
}

TEST_P(Unregistered, GivesItsCodeAndTouchesNothing) {
    // One simulated device is registered, so the handles tried below are unregistered while a real
    // one exists.
    plug("a");
    const VOR_UINT16 live = list().at(0);
    // Handles tried: zero, one near the live handle but unused, and the largest value.
    for (VOR_UINT16 h : {VOR_UINT16(0), VOR_UINT16(live + 100), VOR_UINT16(0xFFFF)}) {
        bool touched = false;
        EXPECT_EQ(GetParam().call(h, touched), GetParam().code) << h;
        EXPECT_FALSE(touched);
    }
    // Nothing reached the bus, so an unregistered handle fails before any exchange.
    EXPECT_TRUE(bus.reportsWritten("sim-hid/a/0").empty());
}

// Codes differ by function. Most give VOR_RV_ARGUMENT_BAD, the two yes/no queries give 0, coin
// listing gives VOR_RV_ERROR and battery gives VOR_RV_NOT_SUPPORTED.
INSTANTIATE_TEST_SUITE_P(
    Cases, Unregistered,
    ::testing::Values(
        UnregisteredCase{"connect", [](VOR_UINT16 h, bool&) { return VOR_ConnetDeviceHid(h); },
                         VOR_RV_ARGUMENT_BAD},
        UnregisteredCase{"disconnect",
                         [](VOR_UINT16 h, bool&) { return VOR_DisconnetDeviceHid(h); },
                         VOR_RV_ARGUMENT_BAD},
        UnregisteredCase{"systemError",
                         [](VOR_UINT16 h, bool& touched) {
                             VOR_UINT32 error = 0xEEEEEEEE;
                             const uint64_t rv = VOR_GetDeviceSystemError(h, &error);
                             touched = error != 0xEEEEEEEE;
                             return rv;
                         },
                         VOR_RV_ARGUMENT_BAD},
        UnregisteredCase{"deviceInfo",
                         [](VOR_UINT16 h, bool& touched) {
                             VOR_DeviceInfoRecord record;
                             // The record is prefilled with 0xEE; only label[0] is checked for a
                             // write.
                             std::memset(&record, 0xEE, sizeof record);
                             const uint64_t rv = VOR_GetDeviceInfo(h, &record);
                             touched = static_cast<unsigned char>(record.label[0]) != 0xEE;
                             return rv;
                         },
                         VOR_RV_ARGUMENT_BAD},
        UnregisteredCase{"cert",
                         [](VOR_UINT16 h, bool& t) {
                             return textCall([h](char** o) { return VOR_GetDeviceCert(h, o); }, t);
                         },
                         VOR_RV_ARGUMENT_BAD},
        UnregisteredCase{"isBootLoader",
                         [](VOR_UINT16 h, bool&) -> uint64_t { return VOR_IsBootLoader(h); }, 0},
        UnregisteredCase{"isInitialize",
                         [](VOR_UINT16 h, bool&) -> uint64_t { return VOR_IsInitialize(h); }, 0},
        UnregisteredCase{"sendOneApdu",
                         [](VOR_UINT16 h, bool& t) {
                             return textCall(
                                 [h](char** o) { return VOR_SendOneApdu(h, "00a40400", o); }, t);
                         },
                         VOR_RV_ARGUMENT_BAD},
        UnregisteredCase{"enumApplets",
                         [](VOR_UINT16 h, bool& t) {
                             return textCall([h](char** o) { return VOR_EnumApplets(h, o); }, t);
                         },
                         VOR_RV_ARGUMENT_BAD},
        UnregisteredCase{"enumSupportCoins",
                         [](VOR_UINT16 h, bool& t) {
                             return textCall([h](char** o) { return Vor_EnumSupportCoins(h, o); },
                                             t);
                         },
                         VOR_RV_ERROR},
        UnregisteredCase{"appletVersion",
                         [](VOR_UINT16 h, bool& t) {
                             return textCall(
                                 [h](char** o) { return VOR_GetAppletVersion(h, "a000", o); }, t);
                         },
                         VOR_RV_ARGUMENT_BAD},
        UnregisteredCase{"queryBattery",
                         [](VOR_UINT16 h, bool& touched) {
                             VOR_UINT8 level = 0xEE;
                             const uint64_t rv = VOR_QueryBattery(h, &level);
                             touched = level != 0xEE;
                             return rv;
                         },
                         VOR_RV_NOT_SUPPORTED},
        UnregisteredCase{"lock", [](VOR_UINT16 h, bool&) { return VOR_LockDevice(h); },
                         VOR_RV_ARGUMENT_BAD},
        UnregisteredCase{"unlock", [](VOR_UINT16 h, bool&) { return VOR_UnlockDevice(h); },
                         VOR_RV_ARGUMENT_BAD}),
    [](const auto& info) { return info.param.name; });

// A null where the interface wants a text, a record or an out-pointer is refused before
// anything is sent.
struct NullCase {
    const char* name;
    std::function<uint64_t(VOR_UINT16)> call;
    uint64_t code;
};

// The fixture's live handle is used, so the null argument is the only fault in each call.
class NullArgument : public Functions, public ::testing::WithParamInterface<NullCase> {};

TEST_P(NullArgument, RefusedWithNothingSent) {
    EXPECT_EQ(GetParam().call(handle), GetParam().code);
    EXPECT_TRUE(bus.reportsWritten(device.paths[0]).empty());
}

// Passed as the text out-pointer when another argument is the null under test, so that one null is
// all that is refused.
char* g_text = nullptr;  // where a text out-pointer that is not the null under test points

INSTANTIATE_TEST_SUITE_P(
    Cases, NullArgument,
    ::testing::Values(
        NullCase{"listing", [](VOR_UINT16) { return VOR_ListDeviceHid(nullptr); },
                 VOR_RV_ARGUMENT_BAD},
        NullCase{"deviceInfo", [](VOR_UINT16 h) { return VOR_GetDeviceInfo(h, nullptr); },
                 VOR_RV_ARGUMENT_BAD},
        NullCase{"systemError", [](VOR_UINT16 h) { return VOR_GetDeviceSystemError(h, nullptr); },
                 VOR_RV_ARGUMENT_BAD},
        NullCase{"cert", [](VOR_UINT16 h) { return VOR_GetDeviceCert(h, nullptr); },
                 VOR_RV_ARGUMENT_BAD},
        NullCase{"apduText", [](VOR_UINT16 h) { return VOR_SendOneApdu(h, nullptr, &g_text); },
                 VOR_RV_ARGUMENT_BAD},
        NullCase{"apduAnswer", [](VOR_UINT16 h) { return VOR_SendOneApdu(h, "00a40400", nullptr); },
                 VOR_RV_ARGUMENT_BAD},
        NullCase{"applets", [](VOR_UINT16 h) { return VOR_EnumApplets(h, nullptr); },
                 VOR_RV_ARGUMENT_BAD},
        NullCase{"coins", [](VOR_UINT16 h) { return Vor_EnumSupportCoins(h, nullptr); },
                 VOR_RV_ARGUMENT_BAD},
        NullCase{"appletId", [](VOR_UINT16 h) { return VOR_GetAppletVersion(h, nullptr, &g_text); },
                 VOR_RV_ARGUMENT_BAD},
        NullCase{"appletVersion",
                 [](VOR_UINT16 h) { return VOR_GetAppletVersion(h, "A001", nullptr); },
                 VOR_RV_ARGUMENT_BAD},
        NullCase{"battery", [](VOR_UINT16 h) { return VOR_QueryBattery(h, nullptr); },
                 VOR_RV_NOT_SUPPORTED}),
    [](const auto& info) { return info.param.name; });

TEST_F(Functions, DeviceInfoTrafficOrderAndRecord) {
    const std::string serial = "VORIO00000000001";
    // Replies are consumed in command order. The first answers the selection, and "039000" and
    // "059000" answer the "8102" and "8103" reads, which give pinRetriesLeft 3 and pinRetriesMax
    // 5.
    answer({"9000", "039000", "059000"});
    // The serial reply is the text's bytes followed by the status bytes; it answers the "8101"
    // read.
    device.responder->push(cat(Bytes(serial.begin(), serial.end()), hex("9000")));
    answer(
        {"51756f72766978"
         "9000",
         "01059000", "10219000"});
    VOR_DeviceInfoRecord record;
    std::memset(&record, 0xEE, sizeof record);
    ASSERT_EQ(VOR_GetDeviceInfo(handle, &record), VOR_RV_OK);
    // The selection comes first, then six reads in this fixed order. "8100" fills bluetoothVersion
    // from bytes 01 05 as the text "0105", and "8003" fills firmwareVersion as "1021".
    EXPECT_EQ(commandsHex(device),
              (std::vector<std::string>{"00a40400", kGetData + "8102", kGetData + "8103",
                                        kGetData + "8101", kGetData + "8104", kGetData + "8100",
                                        kGetData + "8003"}));
    // The 32-byte label field holds the reply's bytes and is padded with NULs, not left with the
    // 0xEE prefill.
    EXPECT_EQ(std::string(record.label, 32), std::string("Quorvix") + std::string(25, '\0'));
    // The 16-character serial sits in a 24-byte field, so 8 NULs follow it.
    EXPECT_EQ(std::string(record.serialNumber, 24), serial + std::string(8, '\0'));
    EXPECT_EQ(record.pinRetriesLeft, 3);
    EXPECT_EQ(record.pinRetriesMax, 5);
    EXPECT_EQ(std::string(record.bluetoothVersion, 4), "0105");
    EXPECT_EQ(std::string(record.firmwareVersion, 4), "1021");
}

TEST_F(Functions, DeviceInfoOfADeviceRejectingEverythingIsZeros) {
    // Every command, the selection included, is rejected. The call still succeeds, and the record,
    // prefilled with 0xEE, comes back all zero, so failed reads leave their fields zeroed.
    answer({"6a82", "6a82", "6a82", "6a82", "6a82", "6a82", "6a82"});
    VOR_DeviceInfoRecord record;
    std::memset(&record, 0xEE, sizeof record);
    ASSERT_EQ(VOR_GetDeviceInfo(handle, &record), VOR_RV_OK);
    VOR_DeviceInfoRecord zeros;
    std::memset(&zeros, 0, sizeof zeros);
    EXPECT_EQ(std::memcmp(&record, &zeros, sizeof record), 0);
}

TEST_F(Functions, DeviceInfoFieldsFillUpWithoutTerminator) {
    const std::string label(32, 'L');
    // A rejected selection ("6e00") does not stop the reads. An empty "9000" reply for the serial
    // leaves serialNumber[0] at 0.
    answer({"6e00", "9000", "9000", "9000"});
    device.responder->push(cat(Bytes(label.begin(), label.end()), hex("9000")));
    answer({"9000", "9000"});
    VOR_DeviceInfoRecord record;
    ASSERT_EQ(VOR_GetDeviceInfo(handle, &record), VOR_RV_OK);
    // A 32-byte label fills the field completely with no terminator, so readers must use the
    // field's length.
    EXPECT_EQ(std::string(record.label, 32), label);
    EXPECT_EQ(record.serialNumber[0], 0);
}

TEST_F(Functions, CertificateAfterTheBootloaderQuery) {
    // The reply to the selection comes first; the certificate bytes "010203" are taken from the
    // second reply.
    answer({"9000", "bf2182020102039000"});
    char* cert = nullptr;
    ASSERT_EQ(VOR_GetDeviceCert(handle, &cert), VOR_RV_OK);
    EXPECT_EQ(take(cert), "010203");
    EXPECT_EQ(commandsHex(device),
              (std::vector<std::string>{"00a40400", "80cabf2106a60483021518"}));
    // A rejected second reply makes the call fail with VOR_RV_ERROR and leaves `cert` null.
    answer({"9000", "6a82"});
    cert = nullptr;
    EXPECT_EQ(VOR_GetDeviceCert(handle, &cert), VOR_RV_ERROR);
    EXPECT_EQ(cert, nullptr);
}

// The reply's status is not checked. The whole reply, status bytes included, comes back as
// lower-case hex, and upper-case input is accepted.
TEST_F(Functions, RawApduAnswersAreNotJudged) {
    answer({"6a82"});
    char* response = nullptr;
    ASSERT_EQ(VOR_SendOneApdu(handle, "00A4040008A0000006472F0001", &response), VOR_RV_OK);
    EXPECT_EQ(take(response), "6a82");
}

TEST_F(Functions, RawApduRefusesTextThatIsNotEvenHex) {
    char* response = nullptr;
    // A non-hex digit and an odd digit count are both refused before sending, and `response` stays
    // null.
    EXPECT_EQ(VOR_SendOneApdu(handle, "00a40400x", &response), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_SendOneApdu(handle, "00a4040", &response), VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(response, nullptr);
    EXPECT_TRUE(bus.reportsWritten(device.paths[0]).empty());
}

TEST_F(Functions, FailedExchangeLeavesThePointer) {
    vorsim::FaultPlan plan;
    // With 0, the first write fails, so the exchange never starts.
    plan.writeFailsAfter = 0;
    bus.setFaults(device.usbId, plan);
    char* response = nullptr;
    EXPECT_EQ(VOR_SendOneApdu(handle, "00a40400", &response), VOR_RV_TRANSMIT_ERROR);
    EXPECT_EQ(response, nullptr);
}

TEST_F(Functions, AppletQueries) {
    answer({"9000",
            "4f02a0014f03b0b1b2"
            "9000",
            "6f0e8404010700049000"});
    char* text = nullptr;
    ASSERT_EQ(VOR_EnumApplets(handle, &text), VOR_RV_OK);
    // Each applet id is followed by a space, the last one included.
    EXPECT_EQ(take(text), "a001 b0b1b2 ");
    // Upper-case hex is accepted for the applet id.
    ASSERT_EQ(VOR_GetAppletVersion(handle, "A001", &text), VOR_RV_OK);
    EXPECT_EQ(take(text), "01070004");
    // Reset so that the empty-id case can show the out-pointer left untouched.
    text = nullptr;
    // An empty id gives VOR_RV_EMPTY_ARGUMENT, distinct from the VOR_RV_ARGUMENT_BAD given for a
    // null id.
    EXPECT_EQ(VOR_GetAppletVersion(handle, "", &text), VOR_RV_EMPTY_ARGUMENT);
    EXPECT_EQ(text, nullptr);

    answer({"9000",
            "4f10f07a35c19e8300534252000042544301"
            "9000",
            "6f0e8404010700049000"});
    ASSERT_EQ(Vor_EnumSupportCoins(handle, &text), VOR_RV_OK);
    // Coin names are separated, and ended, by spaces, just like applet ids.
    EXPECT_EQ(take(text), "BTC BCH LTC ");
}

// An empty listing still returns a non-null, one-byte string that VOR_FreeMemory accepts, so every
// VOR_RV_OK text result must be freed.
TEST_F(Functions, EmptyResultIsARegisteredOneByteString) {
    answer({"9000", "9000"});
    char* text = nullptr;
    ASSERT_EQ(VOR_EnumApplets(handle, &text), VOR_RV_OK);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(VOR_FreeMemory(text), VOR_RV_OK);
}

// VOR_FreeMemory accepts only pointers the library handed out and has not yet freed. A second
// free, a null or a foreign buffer gives VOR_RV_UNKNOWN_MEMORY.
TEST_F(Functions, ResultStringsAreReleasedOnce) {
    answer({"9000"});
    char* text = nullptr;
    ASSERT_EQ(VOR_SendOneApdu(handle, "00a40400", &text), VOR_RV_OK);
    EXPECT_EQ(VOR_FreeMemory(text), VOR_RV_OK);
    EXPECT_EQ(VOR_FreeMemory(text), VOR_RV_UNKNOWN_MEMORY);
    EXPECT_EQ(VOR_FreeMemory(nullptr), VOR_RV_UNKNOWN_MEMORY);
    const char foreign[] = "not ours";
    EXPECT_EQ(VOR_FreeMemory(foreign), VOR_RV_UNKNOWN_MEMORY);
}

TEST_F(Functions, BatteryIsNotSupportedEvenForALiveHandle) {
    VOR_UINT8 level = 0xEE;
    EXPECT_EQ(VOR_QueryBattery(handle, &level), VOR_RV_NOT_SUPPORTED);
    // `level` keeps its 0xEE prefill, and nothing is sent.
    EXPECT_EQ(level, 0xEE);
    EXPECT_TRUE(bus.reportsWritten(device.paths[0]).empty());
}

TEST(Bluetooth, NotSupported) {
    // The buffer only supplies valid pointers; every Bluetooth call is refused whatever its
    // arguments.
    char buffer[4] = {};
    EXPECT_EQ(VOR_initDevice(), VOR_RV_NOT_SUPPORTED);
    EXPECT_EQ(VOR_enumDevices(), VOR_RV_NOT_SUPPORTED);
    EXPECT_EQ(VOR_stopEnumDevices(), VOR_RV_NOT_SUPPORTED);
    EXPECT_EQ(VOR_connectDevice(buffer, 4, buffer, 4), VOR_RV_NOT_SUPPORTED);
    EXPECT_EQ(VOR_cancelConnect(buffer), VOR_RV_NOT_SUPPORTED);
    EXPECT_EQ(VOR_disconnectDevice(1), VOR_RV_NOT_SUPPORTED);
    EXPECT_EQ(VOR_isDeviceConnect(1), VOR_RV_NOT_SUPPORTED);
}

TEST(ExportGuard, NoExceptionCrossesTheBoundary) {
    // guarded turns std::bad_alloc into VOR_RV_HOST_MEMORY, any other exception (even a non-std
    // one such as an int) into VOR_RV_ERROR, and passes a normal return through. guardedBool turns
    // an exception into 0 and true into 1.
    EXPECT_EQ(vor::guarded([]() -> VOR_RV { throw std::bad_alloc(); }), VOR_RV_HOST_MEMORY);
    EXPECT_EQ(vor::guarded([]() -> VOR_RV { throw std::length_error("too long"); }), VOR_RV_ERROR);
    EXPECT_EQ(vor::guarded([]() -> VOR_RV { throw 42; }), VOR_RV_ERROR);
    EXPECT_EQ(vor::guarded([] { return VOR_RV_PIN_WRONG; }), VOR_RV_PIN_WRONG);
    EXPECT_EQ(vor::guardedBool([]() -> bool { throw std::bad_alloc(); }), 0u);
    EXPECT_EQ(vor::guardedBool([] { return true; }), 1u);
}

struct DateCase {
    const char* date;
    const char* version;
};

class BuildDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(BuildDate, Version) {
    // The date uses the "Mmm dd yyyy" form with a space-padded day. The version is "1.1.0."
    // followed by two-digit year, month and day, so "Jan  6 2024" gives "240106". An unknown month
    // name gives month 00.
    EXPECT_EQ(vor::versionFromBuildDate(GetParam().date), GetParam().version);
}

INSTANTIATE_TEST_SUITE_P(Cases, BuildDate,
                         ::testing::Values(DateCase{"Jul 16 2021", "1.1.0.210716"},
                                           DateCase{"Jan  6 2024", "1.1.0.240106"},
                                           DateCase{"Dec 31 1999", "1.1.0.991231"},
                                           DateCase{"Sep  1 2030", "1.1.0.300901"},
                                           DateCase{"Xyz 12 2020", "1.1.0.200012"}));

TEST(Version, SameBufferSameText) {
    const char* first = VOR_GetVersion();
    const std::string text = first;
    EXPECT_EQ(VOR_GetVersion(), first);
    EXPECT_EQ(std::string(VOR_GetVersion()), text);
    // Twelve characters: "1.1.0." and six digits.
    ASSERT_EQ(text.size(), 12u);
    EXPECT_EQ(text.substr(0, 6), "1.1.0.");
    EXPECT_EQ(text.find_first_not_of("0123456789", 6), std::string::npos);
    // Characters 8 and 9 are the month, so a value of 1 to 12 shows the build date's month was
    // recognised.
    const int month = std::stoi(text.substr(8, 2));
    EXPECT_TRUE(month >= 1 && month <= 12) << text;
}

// A context that counts its activations.
class CountingContext : public vor::Context {
public:
    explicit CountingContext(int* count) : Context(0, ""), count(count) {}
    uint64_t activeSelf() override {
        ++*count;
        return VOR_RV_OK;
    }

private:
    int* count;
};

TEST_F(Functions, BootloaderQueryMakesTheNextContextLookupActivate) {
    int activations = 0;
    vor::AutoContextManager* contexts = vor::contextRegistry();
    const VOR_UINT16 id = contexts->addOne(std::make_shared<CountingContext>(&activations));
    // The first lookup activates the context, and the second finds it already active, so the count
    // stays at 1.
    contexts->getOne(id);
    contexts->getOne(id);
    EXPECT_EQ(activations, 1);

    // On an unregistered handle the query returns 0 and does not reset which context is active.
    EXPECT_EQ(VOR_IsBootLoader(static_cast<VOR_UINT16>(handle + 100)), 0u);
    contexts->getOne(id);
    EXPECT_EQ(activations, 1);  // an unregistered device clears nothing

    answer({"6e00"});
    // A bootloader query on a registered device (here answered "6e00", giving 1) resets the active
    // context, so the next lookup activates again.
    EXPECT_EQ(VOR_IsBootLoader(handle), 1u);
    contexts->getOne(id);
    EXPECT_EQ(activations, 2);
    // Removes the counting context so later tests do not see it in the registry.
    contexts->clearOne(id);
}

// The lock is recursive and held per thread. Two locks need two unlocks, another thread's unlock
// is refused while the lock is held, and a third unlock is refused.
TEST_F(Functions, LockIsRecursiveAndOwnedByItsThread) {
    ASSERT_EQ(VOR_LockDevice(handle), VOR_RV_OK);
    ASSERT_EQ(VOR_LockDevice(handle), VOR_RV_OK);
    uint64_t otherUnlock = VOR_RV_OK;
    std::thread([&] { otherUnlock = VOR_UnlockDevice(handle); }).join();
    EXPECT_EQ(otherUnlock, VOR_RV_ARGUMENT_BAD);
    EXPECT_EQ(VOR_UnlockDevice(handle), VOR_RV_OK);
    EXPECT_EQ(VOR_UnlockDevice(handle), VOR_RV_OK);
    EXPECT_EQ(VOR_UnlockDevice(handle), VOR_RV_ARGUMENT_BAD);
}

TEST_F(Functions, LockedSequenceIsNotInterleaved) {
    // Three replies are queued: two for this thread's commands and one for the other thread's
    // command, which runs after the unlock.
    answer({"9000", "9000", "9000"});
    ASSERT_EQ(VOR_LockDevice(handle), VOR_RV_OK);
    char* text = nullptr;
    ASSERT_EQ(VOR_SendOneApdu(handle, "00a40400", &text), VOR_RV_OK);
    take(text);
    uint64_t otherRv = VOR_RV_ERROR;
    std::thread other([&] {
        char* answer = nullptr;
        otherRv = VOR_SendOneApdu(handle, "00b00000", &answer);
        // The answer is freed only on success, since a failed call returns no string.
        if (otherRv == VOR_RV_OK) VOR_FreeMemory(answer);
    });
    ASSERT_EQ(VOR_SendOneApdu(handle, "80ca8009", &text), VOR_RV_OK);
    take(text);
    // While the lock is held, only this thread's commands reach the device.
    EXPECT_EQ(commandsHex(device), (std::vector<std::string>{"00a40400", "80ca8009"}));
    EXPECT_EQ(VOR_UnlockDevice(handle), VOR_RV_OK);
    other.join();
    EXPECT_EQ(otherRv, VOR_RV_OK);
    // After the unlock, the other thread's command goes out last.
    EXPECT_EQ(commandsHex(device), (std::vector<std::string>{"00a40400", "80ca8009", "00b00000"}));
}

// Unplugging removes the device from the listing, yet the lock taken on its handle can still be
// released.
TEST_F(Functions, LockOutlivesTheDevicesRegistration) {
    ASSERT_EQ(VOR_LockDevice(handle), VOR_RV_OK);
    bus.unplug(device.usbId);
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(VOR_UnlockDevice(handle), VOR_RV_OK);
}

}  // namespace
