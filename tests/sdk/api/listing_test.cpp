// Listing sequences: which handles appear, stay, go, and what is copied out.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "apitestsupport.h"

using namespace apitest;

namespace {

class Listing : public ApiFixture {};

// With no device plugged, every slot still holds its prefilled 0xFFFF, so the listing wrote
// nothing.
TEST_F(Listing, NothingPresentWritesNothing) {
    const auto ids = listRaw();
    for (VOR_UINT16 h : ids) EXPECT_EQ(h, 0xFFFF);
}

// Plug order gives consecutive handles, for example h and h + 1; listing again returns the same
// pair, and no handle is 0.
TEST_F(Listing, HandlesInEnumerationOrderAndStable) {
    plug("a");
    plug("b");
    const Handles first = list();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1], first[0] + 1);
    EXPECT_EQ(list(), first);
    for (VOR_UINT16 h : first) EXPECT_NE(h, 0);
}

// Three devices give two handles, so the 0x1234 product is left out. The command lands on the
// 0x0891 responder and not the boot one, which shows that handles[0] belongs to the normal-mode
// device.
TEST_F(Listing, NormalModeDevicesComeFirstAndStrangersNever) {
    const Device boot = plug("boot", 1, 0x0893);
    const Device normal = plug("normal", 1, 0x0891);
    plug("stranger", 1, 0x1234);
    const Handles handles = list();
    ASSERT_EQ(handles.size(), 2u);
    normal.responder->push(hex("9000"));
    ASSERT_EQ(VOR_ConnetDeviceHid(handles[0]), VOR_RV_OK);
    char* answer = nullptr;
    ASSERT_EQ(VOR_SendOneApdu(handles[0], "00a40400", &answer), VOR_RV_OK);
    take(answer);
    EXPECT_EQ(normal.responder->commands().size(), 1u);
    EXPECT_TRUE(boot.responder->commands().empty());
}

// After a is unplugged, b's handle moves into slot 0 and nothing more is written, so slot 1 keeps
// the 0x1111 set before the call.
TEST_F(Listing, UnplugDropsTheHandleAndShiftsTheRest) {
    const Device a = plug("a");
    plug("b");
    const Handles both = list();
    bus.unplug(a.usbId);
    auto ids = filled();
    ids[1] = 0x1111;
    ids = listRaw(ids);
    EXPECT_EQ(ids[0], both[1]);
    EXPECT_EQ(ids[1], 0x1111);  // left as it was
}

// A device that comes back is never given its old handle; the new one is larger.
TEST_F(Listing, ReplugGetsANewHandle) {
    const Device a = plug("a");
    const Handles before = list();
    bus.unplug(a.usbId);
    plug("a-again");  // a device comes back under a new path
    const Handles after = list();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_GT(after[0], before[0]);
}

// A two-interface device gives two handles, and the second handle writes reports only to the
// second path.
TEST_F(Listing, EachInterfaceIsADeviceOfItsOwn) {
    const Device two = plug("two", 2);
    const Handles handles = list();
    ASSERT_EQ(handles.size(), 2u);
    two.responder->push(hex("9000"));
    ASSERT_EQ(VOR_ConnetDeviceHid(handles[1]), VOR_RV_OK);
    char* answer = nullptr;
    ASSERT_EQ(VOR_SendOneApdu(handles[1], "00a40400", &answer), VOR_RV_OK);
    EXPECT_EQ(take(answer), "9000");
    EXPECT_TRUE(bus.reportsWritten(two.paths[0]).empty());
    EXPECT_FALSE(bus.reportsWritten(two.paths[1]).empty());
}

// Nine devices give eight consecutive handles in slots 0 to 7; the ninth slot keeps its fill
// value.
TEST_F(Listing, NineDevicesCopyTheEightLowestHandles) {
    for (int i = 0; i < 9; ++i) plug("d" + std::to_string(i));
    const auto ids = listRaw();
    for (int i = 1; i < 8; ++i) EXPECT_EQ(ids[i], ids[0] + i);
    EXPECT_EQ(ids[8], 0xFFFF);
}

// After a disconnect, a second disconnect of the same handle is refused, and the next listing
// hands out a new, larger handle.
TEST_F(Listing, DisconnectForgetsTheHandleUntilTheNextListing) {
    plug("a");
    const Handles before = list();
    ASSERT_EQ(VOR_ConnetDeviceHid(before[0]), VOR_RV_OK);
    ASSERT_EQ(VOR_DisconnetDeviceHid(before[0]), VOR_RV_OK);
    EXPECT_EQ(VOR_DisconnetDeviceHid(before[0]), VOR_RV_ARGUMENT_BAD);
    const Handles after = list();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_GT(after[0], before[0]);
}

// Listing opens no path and connect opens one. Unplugging alone leaves that open handle in place;
// the next listing closes it.
TEST_F(Listing, OpensNothingAndDroppedDevicesAreClosed) {
    const Device a = plug("a");
    const Handles handles = list();
    EXPECT_EQ(bus.openHandles(a.paths[0]), 0);
    ASSERT_EQ(VOR_ConnetDeviceHid(handles[0]), VOR_RV_OK);
    EXPECT_EQ(bus.openHandles(a.paths[0]), 1);
    bus.unplug(a.usbId);
    EXPECT_EQ(bus.openHandles(a.paths[0]), 1);
    list();
    EXPECT_EQ(bus.openHandles(a.paths[0]), 0);
}

// A failed open keeps the device listed and records errno, here EACCES, as its system error. A
// later successful connect resets the error to 0.
TEST_F(Listing, ConnectFailsForAPathThatCannotBeOpened) {
    const Device a = plug("a");
    const Handles handles = list();
    vorsim::FaultPlan plan;
    plan.openError = EACCES;
    bus.setFaults(a.usbId, plan);
    EXPECT_EQ(VOR_ConnetDeviceHid(handles[0]), VOR_RV_OPEN_FAILED);
    EXPECT_EQ(list(), handles);  // still registered
    VOR_UINT32 error = 0;
    ASSERT_EQ(VOR_GetDeviceSystemError(handles[0], &error), VOR_RV_OK);
    EXPECT_EQ(error, static_cast<VOR_UINT32>(EACCES));
    bus.setFaults(a.usbId, vorsim::FaultPlan{});
    ASSERT_EQ(VOR_ConnetDeviceHid(handles[0]), VOR_RV_OK);
    ASSERT_EQ(VOR_GetDeviceSystemError(handles[0], &error), VOR_RV_OK);
    EXPECT_EQ(error, 0u);
}

// A listed device that nobody connected opens on demand at its listed path.
struct OnDemandCase {
    const char* name;
    // Hex replies, queued in this order before the call.
    std::vector<const char*> answers;
    std::function<VOR_RV(VOR_UINT16, char**)> call;
    std::string text;
    // The hex of each command the device must receive, in order.
    std::vector<std::string> commands;
};

class OnDemand : public ApiFixture, public ::testing::WithParamInterface<OnDemandCase> {};

// Nothing connects the handle first, so the call itself must open the listed path, leaving exactly
// one open handle.
TEST_P(OnDemand, OpensTheListedPath) {
    const Device a = plug("a");
    const VOR_UINT16 handle = list().at(0);
    for (const char* answer : GetParam().answers) a.responder->push(hex(answer));
    char* text = nullptr;
    ASSERT_EQ(GetParam().call(handle, &text), VOR_RV_OK);
    EXPECT_EQ(take(text), GetParam().text);
    EXPECT_EQ(commandsHex(a), GetParam().commands);
    EXPECT_EQ(bus.openHandles(a.paths[0]), 1);
}

// Each case is named after its name field. In the AppletVersion reply 6f0e8404010700049000, the
// four bytes after the 8404 tag give "01070004", and "A001" is sent as the select command
// 00a4040002a001.
INSTANTIATE_TEST_SUITE_P(
    Cases, OnDemand,
    ::testing::Values(
        OnDemandCase{"EnumApplets",
                     {"9000", "4f02a0019000"},
                     VOR_EnumApplets,
                     "a001 ",
                     {"00a40400", "80cb800005dfff028106"}},
        OnDemandCase{"SendOneApdu",
                     {"6a82"},
                     [](VOR_UINT16 h, char** t) { return VOR_SendOneApdu(h, "00a40400", t); },
                     "6a82",
                     {"00a40400"}},
        OnDemandCase{"AppletVersion",
                     {"6f0e8404010700049000"},
                     [](VOR_UINT16 h, char** t) { return VOR_GetAppletVersion(h, "A001", t); },
                     "01070004",
                     {"00a4040002a001"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
