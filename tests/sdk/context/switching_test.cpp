// The switching rule of the context registry as the token sees it: which lookups select the
// BTC applet again, the order of an activation and where it stops.
#include <functional>

#include "coinfixture.h"

namespace cointest {
namespace {

using Switching = CoinFixture;

// Runs the main-key lookup, frees any returned text and returns only the status, so a test can use
// it as a plain command that triggers the registry's activation for the context.
VOR_RV mainKey(VOR_UINT16 context) {
    char* xpub = nullptr;
    const VOR_RV rv = VOR_GetMainHDNodeBTC(context, &xpub);
    if (xpub != nullptr) VOR_FreeMemory(xpub);
    return rv;
}

// The first lookup selects the applet and leaves the mark on `a`, so the second finds `a` still
// selected: one SELECT in all, while the key command "00e6" goes out once per lookup.
TEST_F(Switching, SameContextTwiceActivatesOnce) {
    const VOR_UINT16 a = createBtc();
    ASSERT_EQ(mainKey(a), VOR_RV_OK);
    ASSERT_EQ(mainKey(a), VOR_RV_OK);
    EXPECT_EQ(sent(kSelectBtcHex), 1u);
    EXPECT_EQ(sent("00e6"), 2u);
}

// `a` and `c` share the BTC coin type but are separate contexts, so going from `c` to `a` also
// counts as a switch. Each of the three lookups after `c` differs from the one before, which gives
// three SELECTs, LTC's coin type once and `a`'s coin type twice.
TEST_F(Switching, EverySwitchActivates) {
    const VOR_UINT16 a = createBtc();
    const VOR_UINT16 b = createBtc(VOR_COINTYPE_LTC);
    const VOR_UINT16 c = createBtc();
    ASSERT_EQ(mainKey(c), VOR_RV_OK);
    // Clearing here keeps `c`'s own activation out of the counts, leaving only the three switches.
    token->clearReceived();
    ASSERT_EQ(mainKey(a), VOR_RV_OK);
    ASSERT_EQ(mainKey(b), VOR_RV_OK);
    ASSERT_EQ(mainKey(a), VOR_RV_OK);
    EXPECT_EQ(sent(kSelectBtcHex), 3u);
    EXPECT_EQ(sent("00f50200"), 1u);  // b's coin type
    EXPECT_EQ(sent("00f50000"), 2u);
}

// Device functions that select applets or send raw APDUs leave no coin applet known to be
// selected.
struct Interference {
    // Turned into the test name by the instantiation's name generator, so each must be unique and
    // a valid identifier.
    const char* name;
    // Called with the fixture's device handle between two lookups on the same context.
    std::function<void(VOR_UINT16 device)> run;
};

class SwitchingAfter : public CoinFixture, public ::testing::WithParamInterface<Interference> {};

// The first lookup puts the mark on `a`, and the device function must take it away. The next
// lookup then has to open with the BTC SELECT and send it exactly once.
TEST_P(SwitchingAfter, DeviceFunctionMakesTheNextLookupActivate) {
    const VOR_UINT16 a = createBtc();
    ASSERT_EQ(mainKey(a), VOR_RV_OK);
    GetParam().run(device);
    token->clearReceived();
    ASSERT_EQ(mainKey(a), VOR_RV_OK);
    EXPECT_EQ(token->receivedHex().front(), kSelectBtcHex);
    EXPECT_EQ(sent(kSelectBtcHex), 1u);
}

// Runs a text-returning function and drops its text.
void discardText(const std::function<VOR_RV(char**)>& call) {
    char* text = nullptr;
    // The status is ignored; only the function's effect on which applet is selected matters.
    call(&text);
    if (text != nullptr) VOR_FreeMemory(text);
}

INSTANTIATE_TEST_SUITE_P(
    DeviceFunctions, SwitchingAfter,
    ::testing::Values(Interference{"IsBootLoader", [](VOR_UINT16 d) { VOR_IsBootLoader(d); }},
                      Interference{"DeviceInfo",
                                   [](VOR_UINT16 d) {
                                       VOR_DeviceInfoRecord info;
                                       VOR_GetDeviceInfo(d, &info);
                                   }},
                      Interference{"EnumApplets",
                                   [](VOR_UINT16 d) {
                                       discardText([d](char** t) { return VOR_EnumApplets(d, t); });
                                   }},
                      Interference{"AppletVersion",
                                   [](VOR_UINT16 d) {
                                       discardText([d](char** t) {
                                           return VOR_GetAppletVersion(d, "A0000006472F0001", t);
                                       });
                                   }},
                      Interference{"SupportCoins",
                                   [](VOR_UINT16 d) {
                                       discardText(
                                           [d](char** t) { return Vor_EnumSupportCoins(d, t); });
                                   }},
                      Interference{"SendOneApdu",
                                   [](VOR_UINT16 d) {
                                       discardText([d](char** t) {
                                           // A raw command sent through the pass-through call. The
                                           // registry cannot know what it did on the token, so the
                                           // applet must count as no longer selected.
                                           return VOR_SendOneApdu(d, "00A40400", t);
                                       });
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever selects an applet takes the mark away: a context used before another context's
// activation, whole or broken off after its SELECT, is selected again before its command.
class MarkFollowsSelection;

struct MarkCase {
    const char* name;
    // What happens before the call; gives the context the call uses.
    std::function<VOR_UINT16(MarkFollowsSelection&)> arrange;
    // Run on the context returned by `arrange`; the test expects `VOR_RV_OK`.
    std::function<VOR_RV(VOR_UINT16)> use;
    // Hex of every command the token receives during `use`, compared whole and in order.
    std::vector<std::string> traffic;
};

// Re-exports the fixture's protected members so the free `arrange` lambdas can reach them through
// the reference they are given.
class MarkFollowsSelection : public CoinFixture, public ::testing::WithParamInterface<MarkCase> {
public:
    using CoinFixture::contexts;
    using CoinFixture::createBtc;
    using CoinFixture::createEth;
    using CoinFixture::device;
    using CoinFixture::token;
};

TEST_P(MarkFollowsSelection, UsedContextIsSelectedAgain) {
    const VOR_UINT16 used = GetParam().arrange(*this);
    // Drops the traffic of `arrange` so that only the commands of `use` are compared.
    token->clearReceived();
    EXPECT_EQ(GetParam().use(used), VOR_RV_OK);
    EXPECT_EQ(token->receivedHex(), GetParam().traffic);
}

// Sends the BTC address command for index 0 and frees the text. `kBtcAddressCommand` is the
// traffic it is expected to produce.
VOR_RV btcAddress(VOR_UINT16 context) {
    char* text = nullptr;
    const VOR_RV rv = VOR_GetAddressBTC(context, BIP32_Path{VOR_BOOL_FALSE, 0}, 0, &text);
    if (text != nullptr) VOR_FreeMemory(text);
    return rv;
}

VOR_RV ethAddress(VOR_UINT16 context) {
    char* text = nullptr;
    const VOR_RV rv = VOR_GetAddressETH(context, BIP32_Path{VOR_BOOL_FALSE, 0}, 0, &text);
    if (text != nullptr) VOR_FreeMemory(text);
    return rv;
}

// The ETH applet's whole SELECT as hex. ETH activation in these cases is this SELECT plus the
// time-out command, with no unit or coin-type step.
const std::string kSelectEthHex = "00a4040010f07a35c19e8300534252000045544801";
// The length byte 0x11 = 17 covers the 15 path characters plus the two bytes before them.
const std::string kBtcAddressCommand = "00f6000011080f" + apitest::hexText("m/44'/0'/0'/0/0");
// The length byte 0x10 = 16 is exactly the path's characters; the "14" follows after the data.
const std::string kEthAddressCommand = "00f6000010" + apitest::hexText("m/44'/60'/0'/0/0") + "14";

// A BTC context on the same device whose creation is refused at its time-out, after its SELECT;
// nothing is kept of it.
void createBtcRefusingTimeOut(MarkFollowsSelection& f) {
    // Answers the first command starting with "00fb", the time-out step, with 6985. A count of 1
    // makes it one-shot, as `FailedActivationIsRepeatedOnNextUse` relies on.
    f.token->forceStatus("00fb", 0x6985, 1);
    VOR_UINT16 id = 0;
    // The SELECT has already reached the token when the time-out is refused, so whichever applet
    // was selected before is no longer selected.
    EXPECT_EQ(VOR_CreateContextBTC({VOR_COINTYPE_BTC, "m/44'/0'/0'", VOR_BTC_TRANS_LEGACY},
                                   f.device, &id),
              VOR_RV_ERROR);
    // A failed creation leaves the id at 0.
    EXPECT_EQ(id, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkFollowsSelection,
    ::testing::Values(
        MarkCase{"LitecoinCreatedAfterBitcoinUse",
                 [](MarkFollowsSelection& f) {
                     // Creating the LTC context runs its activation on the token, which takes the
                     // mark off `a`. `a`'s next use must therefore run its full activation again,
                     // with its own coin type "00f50000".
                     const VOR_UINT16 a = f.createBtc();
                     EXPECT_EQ(btcAddress(a), VOR_RV_OK);
                     f.createBtc(VOR_COINTYPE_LTC);
                     return a;
                 },
                 btcAddress,
                 {kSelectBtcHex, "00fb00f0", "00fa0200", "00f50000", kBtcAddressCommand}},
        MarkCase{"BitcoinCreationRefusedAfterEtherUse",
                 [](MarkFollowsSelection& f) {
                     // The refused BTC creation still sent its SELECT, so `a`'s ETH applet must be
                     // selected again before the address command.
                     const VOR_UINT16 a = f.createEth();
                     EXPECT_EQ(ethAddress(a), VOR_RV_OK);
                     createBtcRefusingTimeOut(f);
                     return a;
                 },
                 ethAddress,
                 {kSelectEthHex, "00fb00f0", kEthAddressCommand}},
        MarkCase{"BitcoinReactivationRefusedAfterEtherUse",
                 [](MarkFollowsSelection& f) {
                     const VOR_UINT16 b = f.createBtc();
                     const VOR_UINT16 a = f.createEth();
                     EXPECT_EQ(ethAddress(a), VOR_RV_OK);
                     // `b` is not the marked context after `a`'s use, so `btcAddress(b)` starts an
                     // activation whose SELECT goes out before the refused time-out. Its failing
                     // result is ignored.
                     f.token->forceStatus("00fb", 0x6985, 1);
                     btcAddress(b);
                     return a;
                 },
                 ethAddress,
                 {kSelectEthHex, "00fb00f0", kEthAddressCommand}},
        MarkCase{"CreatedContextIsActivatedAgainOnFirstUse",
                 [](MarkFollowsSelection& f) {
                     // The activation done during creation does not leave the mark on the new
                     // context. Its first use still selects again, with LTC's coin type
                     // "00f50200".
                     EXPECT_EQ(btcAddress(f.createBtc()), VOR_RV_OK);
                     return f.createBtc(VOR_COINTYPE_LTC);
                 },
                 btcAddress,
                 {kSelectBtcHex, "00fb00f0", "00fa0200", "00f50200", kBtcAddressCommand}},
        MarkCase{"ContextUsedBeforeARefusedCreationIsActivatedAgain",
                 [](MarkFollowsSelection& f) {
                     const VOR_UINT16 a = f.createBtc();
                     EXPECT_EQ(btcAddress(a), VOR_RV_OK);
                     createBtcRefusingTimeOut(f);
                     return a;
                 },
                 btcAddress,
                 {kSelectBtcHex, "00fb00f0", "00fa0200", "00f50000", kBtcAddressCommand}}),
    [](const auto& info) { return std::string(info.param.name); });

// A context created after `a` is cleared must be activated on its first use even if it sits where
// `a` was. A mark that outlives its context would wrongly let `b` skip the SELECT.
TEST_F(Switching, ClearedMarkedContextMarksNothing) {
    const VOR_UINT16 a = createBtc();
    ASSERT_EQ(mainKey(a), VOR_RV_OK);
    ASSERT_EQ(VOR_ClearContext(a), VOR_RV_OK);
    const VOR_UINT16 b = createBtc();  // may well reuse a's memory
    ASSERT_EQ(mainKey(b), VOR_RV_OK);
    EXPECT_EQ(sent(kSelectBtcHex), 1u);
}

TEST_F(Switching, UnregisteredHandleLeavesTheMark) {
    const VOR_UINT16 a = createBtc();
    ASSERT_EQ(mainKey(a), VOR_RV_OK);
    // An unregistered handle is refused with `ARGUMENT_BAD` before it can move the mark, so `a`
    // needs no second SELECT.
    EXPECT_EQ(mainKey(0xFFF0), VOR_RV_ARGUMENT_BAD);
    ASSERT_EQ(mainKey(a), VOR_RV_OK);
    EXPECT_EQ(sent(kSelectBtcHex), 1u);
}

TEST_F(Switching, FailedActivationIsRepeatedOnNextUse) {
    const VOR_UINT16 a = createBtc();
    ASSERT_EQ(mainKey(a), VOR_RV_OK);
    VOR_IsBootLoader(device);  // the applet is no longer selected
    // Refuses the next BTC SELECT once with 6A82, so only the first lookup after the bootloader
    // check meets it.
    token->forceStatus(kSelectBtcHex, 0x6A82, 1);
    token->clearReceived();
    // A refused SELECT leaves no context marked. The next lookup selects again and succeeds, which
    // gives two SELECTs since the clear.
    EXPECT_EQ(mainKey(a), VOR_RV_TRANSMIT_ERROR);  // the key command reaches no applet
    EXPECT_EQ(mainKey(a), VOR_RV_OK);
    EXPECT_EQ(sent(kSelectBtcHex), 2u);
}

struct ActivationCase {
    const char* name;
    // Hex prefix of the command to refuse once; `status` is the status word it is answered with.
    const char* refusedPrefix;  // nullptr: nothing refused
    uint16_t status;
    VOR_RV expected;
    // The whole traffic of the creation. It stops at the refused step, because activation ends at
    // its first failure.
    std::vector<std::string> traffic;
};

class Activation : public CoinFixture, public ::testing::WithParamInterface<ActivationCase> {};

// Creates an LTC segwit context straight on the device. It checks the result, that an id is kept
// only on success, and the exact command order.
TEST_P(Activation, OrderAndFirstFailure) {
    const ActivationCase& c = GetParam();
    token->clearReceived();
    if (c.refusedPrefix != nullptr) token->forceStatus(c.refusedPrefix, c.status, 1);
    CONTEXT_PARAMS_BTC params{VOR_COINTYPE_LTC, "m/44'/2'/0'", VOR_BTC_TRANS_SEGWIT};
    VOR_UINT16 id = 0;
    EXPECT_EQ(VOR_CreateContextBTC(params, device, &id), c.expected);
    EXPECT_EQ(id != 0, c.expected == VOR_RV_OK);  // kept only when the device took it
    contexts.push_back(id);
    EXPECT_EQ(token->receivedHex(), c.traffic);
}

// Activation order: SELECT, time-out, unit, coin type. The LTC coin type "00f50200" matches `b` in
// `EverySwitchActivates`.
const std::vector<std::string> kFullActivation = {kSelectBtcHex, "00fb00f0", "00fa0200",
                                                  "00f50200"};

// A refused SELECT gives `TRANSMIT_ERROR`, and a refused later step gives `ERROR` with no further
// commands. Coin type is last, so its refusal still shows the full traffic. An applet answering
// 6D00 to the coin-type command still yields `OK` and a kept context.
INSTANTIATE_TEST_SUITE_P(
    Steps, Activation,
    ::testing::Values(
        ActivationCase{"AllAccepted", nullptr, 0, VOR_RV_OK, kFullActivation},
        ActivationCase{
            "SelectRefused", "00a4040010", 0x6A82, VOR_RV_TRANSMIT_ERROR, {kSelectBtcHex}},
        ActivationCase{"TimeOutRefused", "00fb", 0x6985, VOR_RV_ERROR, {kSelectBtcHex, "00fb00f0"}},
        ActivationCase{
            "UnitRefused", "00fa", 0x6A86, VOR_RV_ERROR, {kSelectBtcHex, "00fb00f0", "00fa0200"}},
        ActivationCase{"CoinTypeRefused", "00f5", 0x6A86, VOR_RV_ERROR, kFullActivation},
        ActivationCase{"CoinTypeUnknownToApplet", "00f5", 0x6D00, VOR_RV_OK, kFullActivation}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cointest
