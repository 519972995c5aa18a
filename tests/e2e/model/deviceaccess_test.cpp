// The road of a genuine device the system will not let the program use: a node it refuses to
// open (no rule lets the user read it, or another program holds it), or a device whose reads
// fail. Each is told with the system's reason, never as a counterfeit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "modelroadfixture.h"
#include "simbus.h"

namespace {

using namespace modelroad;

const char* const kVerifyFailed = "log:verifyDevice error, please try again.";
const std::string kOpenRefused = "Your Quorvix device could not be opened: ";
const char* const kPipeFailed = "log:establishSecurePipe error, please try again.";
const std::string kReadFailed = "Your Quorvix device could not be read: ";
const std::string kRulePointer = ". See \"Device access on Linux\" in the README.";
const std::string kPlugAgain = ". Please plug it in again.";

struct DeviceFaultCase {
    const char* name;
    vorsim::FaultPlan plan;
    std::string code;
    std::string text;  // the start screen's text and the user line
    bool opens;        // the device is opened, so it receives the commands it cannot answer
};

void PrintTo(const DeviceFaultCase& c, std::ostream* out) { *out << c.name; }

vorsim::FaultPlan refusedOpen(int error) {
    vorsim::FaultPlan plan;
    plan.openError = error;
    return plan;
}

vorsim::FaultPlan failingReads() {
    vorsim::FaultPlan plan;
    plan.readFailsAfter = 0;
    return plan;
}

class DeviceAccess : public ModelRoad {
protected:
    void startWithFaults(const vorsim::FaultPlan& plan) {
        start();
        ASSERT_TRUE(m_token->usbId().has_value());
        vorsim::Bus::instance().setFaults(*m_token->usbId(), plan);
    }
};

class UnusableDevice : public DeviceAccess,
                       public ::testing::WithParamInterface<DeviceFaultCase> {};

TEST_P(UnusableDevice, IsToldWithTheSystemsReasonAndNeverAsCounterfeit) {
    const DeviceFaultCase& c = GetParam();
    startWithFaults(c.plan);
    m_token->clearReceived();
    m_timeline.clear();
    verify();
    ASSERT_TRUE(waitForEvent("busy:false")) << dump(m_timeline.events());
    // A refused open ends it before the device is asked anything; an open device is first
    // asked for its mode and serial number.
    std::vector<std::string> expected = {"busy:true", "verifying:true"};
    if (c.opens) expected.push_back("bootloader:false");
    for (const std::string& e :
         {"log:" + c.text, "verified:false:" + c.code, std::string(kVerifyFailed),
          std::string("verifying:false"), std::string("busy:false")})
        expected.push_back(e);
    EXPECT_EQ(m_timeline.events(), expected) << dump(m_timeline.events());
    EXPECT_EQ(m_model->getDeviceFailureText().toStdString(), c.text);
    EXPECT_FALSE(m_model->getIsVerifySuccess());
    // Nothing was read from the device, so the server was asked nothing about it.
    EXPECT_EQ(requestedMethods(), std::vector<std::string>{});
    EXPECT_EQ(m_token->received().empty(), !c.opens);
}

INSTANTIATE_TEST_SUITE_P(
    Road, UnusableDevice,
    ::testing::Values(DeviceFaultCase{"openNotPermitted", refusedOpen(EACCES), "000804",
                                      kOpenRefused + "Permission denied" + kRulePointer, false},
                      DeviceFaultCase{"openHeldByAnotherProgram", refusedOpen(EBUSY), "000804",
                                      kOpenRefused + "Device or resource busy" + kRulePointer,
                                      false},
                      DeviceFaultCase{"readsFail", failingReads(), "000805",
                                      kReadFailed + "Input/output error" + kPlugAgain, true}),
    [](const ::testing::TestParamInfo<DeviceFaultCase>& info) { return info.param.name; });

// Once the rule is installed and the device plugged in again, its next arrival is verified
// afresh, with no restart of the program.
TEST_F(DeviceAccess, ARefusedDeviceIsVerifiedWhenItComesBackOpenable) {
    startWithFaults(refusedOpen(EACCES));
    verify();
    ASSERT_EQ(m_timeline.startingWith("verified:"),
              std::vector<std::string>{"verified:false:000804"})
        << dump(m_timeline.events());

    m_token->unplug();
    ASSERT_TRUE(waitForEvent("insert:false:false")) << dump(m_timeline.events());
    m_token->plug();  // a new plug: the refusal went with the old one
    ASSERT_TRUE(waitForEvent("insert:true:false", 2)) << dump(m_timeline.events());
    m_server->requests().clear();
    m_model->verifyDeviceThread();
    ASSERT_TRUE(waitForEvent("verifying:false", 2)) << dump(m_timeline.events());
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    EXPECT_EQ(m_timeline.startingWith("verified:"),
              (std::vector<std::string>{"verified:false:000804", "verified:true:000000"}))
        << dump(m_timeline.events());
    EXPECT_TRUE(m_model->getIsVerifySuccess());
    EXPECT_FALSE(requestedMethods().empty());
}

// Answers as the token does until it is sent the command that starts with `prefix`: from then on
// every read of the device fails, as a device cut off in the middle of its verification.
class CutOffAtCommand : public vorsim::Responder {
public:
    CutOffAtCommand(std::shared_ptr<vorsim::SimToken> token, const std::string& prefix)
        : m_token(std::move(token)), m_prefix(bytesOf(prefix)) {}
    void setUsbId(int usbId) { m_usbId = usbId; }

    vorsim::Bytes respond(const std::string& path, const vorsim::Bytes& command) override {
        if (command.size() >= m_prefix.size() &&
            std::equal(m_prefix.begin(), m_prefix.end(), command.begin())) {
            vorsim::FaultPlan plan;
            plan.readFailsAfter = 0;
            vorsim::Bus::instance().setFaults(m_usbId, plan);
        }
        return m_token->respond(path, command);
    }

private:
    std::shared_ptr<vorsim::SimToken> m_token;
    vorsim::Bytes m_prefix;
    int m_usbId = 0;
};

struct CutOffCase {
    const char* name;
    std::string command;                   // the first command whose answer cannot be read
    size_t serverCertificates;             // server certificates asked for before it
    std::vector<std::string> failedSteps;  // the user lines of the steps it failed
};

void PrintTo(const CutOffCase& c, std::ostream* out) { *out << c.name; }

class CutOffDevice : public DeviceAccess, public ::testing::WithParamInterface<CutOffCase> {};

// Only a device that answers without its certificate or receipt is told as counterfeit: one whose
// reads fail on the way is told as unreadable, and no proof of it reaches the server.
TEST_P(CutOffDevice, IsToldAsUnreadableNotAsCounterfeit) {
    m_token = std::make_shared<vorsim::SimToken>(genuineToken());
    auto device = std::make_shared<CutOffAtCommand>(m_token, GetParam().command);
    device->setUsbId(vorsim::Bus::instance().plug(vorsim::kTokenVendorId, vorsim::kNormalProductId,
                                                  {"cut-off/0"}, device));
    m_model = std::make_unique<AppletListModel>();
    m_timeline.watch(*m_model);
    m_model->key().monitorThread();
    ASSERT_TRUE(waitForEvent("insert:true:false")) << dump(m_timeline.events());
    verify();
    ASSERT_TRUE(waitForEvent("busy:false")) << dump(m_timeline.events());
    const std::string text = kReadFailed + "Input/output error" + kPlugAgain;
    EXPECT_EQ(m_timeline.startingWith("verified:"),
              std::vector<std::string>{"verified:false:000805"})
        << dump(m_timeline.events());
    std::vector<std::string> lines = GetParam().failedSteps;
    lines.push_back("log:" + text);
    lines.push_back(kVerifyFailed);
    EXPECT_EQ(m_timeline.startingWith("log:"), lines) << dump(m_timeline.events());
    const auto methods = requestedMethods();
    EXPECT_EQ(size_t(std::count(methods.begin(), methods.end(), "getServeCert")),
              GetParam().serverCertificates);
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "verifyRecipt"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Road, CutOffDevice,
    ::testing::Values(CutOffCase{"atItsCertificate", "80cabf21", 0, {kPipeFailed}},
                      CutOffCase{"atItsReceipt",
                                 "80821815",
                                 1,
                                 {"log:GetRecipt error, please try again.", kPipeFailed}}),
    [](const ::testing::TestParamInfo<CutOffCase>& info) { return info.param.name; });

}  // namespace
