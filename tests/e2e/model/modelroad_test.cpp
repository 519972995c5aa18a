// The user's road through the real model, controller, device library and update-server client,
// against a simulated token on the simulated bus and the simulated update server.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "appletlistmodel.h"
#include "simtoken.h"
#include "simupdateserver.h"
#include "versions.h"
#include "vorlanewallet.pb.h"

namespace {

using vorsim::SimMethod;

const std::string kBtc = "f07a35c19e8300534252000042544301";  // held 1.0.21, offered up to 1.0.22
const std::string kEth = "f07a35c19e8300534252000045544801";  // offered 1.0.10, not held
const std::string kU2f = "a0000006472f0001";                  // held 1.0.21, offered 1.0.21
const std::string kOld = "f07a35c19e830053425200004c544301";  // offered without any version
const std::string kUnknown = "f07a35c19e8300534252000000000099";  // not in the catalogue

const std::vector<int32_t> kImageNumbers = {1,  2,  11, 12, 13, 19, 21, 22, 23, 30, 31, 32,
                                            33, 34, 81, 82, 83, 91, 92, 40, 41, 42, 43};

vorsim::Bytes bytesOf(const std::string& hex) { return *vorsim::fromHex(hex); }

vorsim::SimCatalogue catalogue() {
    vorsim::SimCatalogue c = vorsim::SimCatalogue::demo();
    const std::string model = "VorlaneSBR";
    c.applets = {
        {kBtc,
         "BTC",
         model,
         "icon-btc",
         "Bitcoin family",
         {{"1.0.21", "1536", "First", "First"}, {"1.0.22", "1600", "Faster", "Faster"}}},
        {kEth, "ETH", model, "icon-eth", "Ethereum", {{"1.0.10", "1400", "First", "First"}}},
        {kU2f, "U2F", model, "icon-u2f", "Second factor", {{"1.0.21", "900", "First", "First"}}},
        {kOld, "LTC", model, "icon-ltc", "Withdrawn", {}},
    };
    return c;
}

vorsim::TokenOptions genuineToken() {
    vorsim::TokenOptions options;
    options.state.applets = {{bytesOf(kBtc), 0x01000201}, {bytesOf(kU2f), 0x01000201}};
    return options;
}

const QString kLogPrefix = QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\S+ ");

// What the user interface would see, in the order it arrives on the GUI thread.
class Timeline : public QObject {
public:
    void watch(AppletListModel& model) {
        CVorKey& key = model.key();
        on(&model, &AppletListModel::changedIsverifying,
           [](bool v) { return std::string("verifying:") + (v ? "true" : "false"); });
        on(&model, &AppletListModel::changedIsVerifySuccess, [](bool ok, QString code) {
            return std::string("verified:") + (ok ? "true:" : "false:") + code.toStdString();
        });
        on(&model, &AppletListModel::isCosNeedUpdateSignal,
           [](bool v) { return std::string("cosUpdate:") + (v ? "true" : "false"); });
        on(&model, &AppletListModel::isBlueToothNeedUpdateSignal,
           [](bool v) { return std::string("bluetoothUpdate:") + (v ? "true" : "false"); });
        on(&model, &AppletListModel::changedToQuit, [](auto...) { return std::string("quit"); });
        on(&model, &QAbstractItemModel::dataChanged,
           [](auto...) { return std::string("dataChanged"); });
        on(&key, &CVorKey::changeIsInsert, [](bool present, bool more) {
            return std::string("insert:") + (present ? "true:" : "false:") +
                   (more ? "true" : "false");
        });
        on(&key, &CVorKey::changedIsBootLoaderState,
           [](bool v) { return std::string("bootloader:") + (v ? "true" : "false"); });
        on(&key, &CVorKey::changeBusy,
           [](bool v) { return std::string("busy:") + (v ? "true" : "false"); });
        on(&key, &CVorKey::showTipUpdate, [](auto...) { return std::string("tip"); });
        on(&key, &CVorKey::changeProgress, [](float p) {
            return std::string("progress:") + (p < 0 ? "-1" : p >= 1.0f ? "1" : "part");
        });
        on(&key, &CVorKey::changeLogText, [](QString line) {
            return "log:" + line.remove(QRegularExpression(kLogPrefix)).toStdString();
        });
    }

    std::vector<std::string> events() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }
    bool has(const std::string& e) const { return count(e) > 0; }
    size_t count(const std::string& e) const {
        const auto all = events();
        return static_cast<size_t>(std::count(all.begin(), all.end(), e));
    }
    std::vector<std::string> startingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : events())
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }
    // True when `expected` appears in this order (other events may lie between).
    bool inOrder(const std::vector<std::string>& expected) const {
        const auto all = events();
        auto it = all.begin();
        for (const auto& e : expected) {
            it = std::find(it, all.end(), e);
            if (it == all.end()) return false;
            ++it;
        }
        return true;
    }

private:
    template <typename Sender, typename Signal, typename Describe>
    void on(Sender* sender, Signal signal, Describe describe) {
        // Direct: every emission is recorded as it happens, on the emitting thread.
        connect(
            sender, signal, this,
            [this, describe](auto... args) {
                std::string e = describe(args...);
                std::lock_guard<std::mutex> lock(m_mutex);
                m_events.push_back(std::move(e));
            },
            Qt::DirectConnection);
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

std::string dump(const std::vector<std::string>& events) {
    std::string out;
    for (const auto& e : events) out += "  " + e + "\n";
    return out;
}

class ModelRoad : public ::testing::Test {
protected:
    void SetUp() override {
        vorsim::Bus::instance().reset();
        ASSERT_TRUE(m_dir.isValid());
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        m_server = std::make_unique<vorsim::SimUpdateServer>(catalogue());
        ASSERT_TRUE(m_server->start("127.0.0.1", 0));
        QFile config("ip_config.info");
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QByteArray::fromStdString(m_server->target() + "\n"));
    }

    void TearDown() override {
        if (m_model) {
            EXPECT_TRUE(m_model->waitForWorkers(std::chrono::seconds(30)));
        }
        m_tester.reset();
        m_model.reset();
        m_token.reset();
        m_server->stop();
        vorsim::Bus::instance().reset();
        QDir::setCurrent(m_previousDir);
    }

    // Waits for a condition on the timeline, serving the GUI thread's events meanwhile.
    bool waitFor(const std::function<bool()>& done, int ms = 30000) {
        QTimer tick;
        tick.start(10);
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return true;
    }
    bool waitForEvent(const std::string& e, size_t times = 1) {
        return waitFor([&] { return m_timeline.count(e) >= times; });
    }

    // A token is plugged, the program starts and watches devices, as the main window does.
    void start(vorsim::TokenOptions options = genuineToken()) {
        m_token = vorsim::SimToken::plugNew(std::move(options));
        m_model = std::make_unique<AppletListModel>();
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_timeline.watch(*m_model);
        m_model->key().monitorThread();
        ASSERT_TRUE(waitForEvent("insert:true:false")) << dump(m_timeline.events());
    }

    void verify() {
        m_server->requests().clear();
        m_model->verifyDeviceThread();
        ASSERT_TRUE(waitForEvent("verifying:false")) << dump(m_timeline.events());
    }

    // A successful row building: its end on the worker and the rows swapped in.
    void buildRows() {
        const size_t busyBefore = m_timeline.count("busy:false");
        const size_t changedBefore = m_timeline.count("dataChanged");
        m_model->processDataThread();
        ASSERT_TRUE(waitFor([&] {
            return m_timeline.count("busy:false") > busyBefore &&
                   m_timeline.count("dataChanged") >= changedBefore + 2;
        })) << dump(m_timeline.events());
    }

    void startVerifiedWithRows() {
        start();
        verify();
        ASSERT_TRUE(m_model->getIsVerifySuccess()) << dump(m_timeline.events());
        buildRows();
    }

    // Waits for the end of an applet operation: the busy state cleared after its progress.
    // A run that reached 1.0 succeeded (an uninstall then hides the bar with -1.0).
    std::string waitForOperationEnd() {
        const bool ended = waitFor([&] {
            return (m_timeline.has("progress:1") || m_timeline.has("progress:-1")) &&
                   m_timeline.has("busy:false");
        });
        EXPECT_TRUE(ended) << dump(m_timeline.events());
        return m_timeline.has("progress:1") ? "done" : "failed";
    }

    QVariantMap rowOf(const std::string& aid) {
        for (int i = 0; i < m_model->rowCount(); ++i) {
            const QVariantMap row = m_model->get(i);
            if (row.value("aid").toString().toStdString() == aid) return row;
        }
        return {};
    }
    std::vector<std::string> rowAids() {
        std::vector<std::string> aids;
        for (int i = 0; i < m_model->rowCount(); ++i)
            aids.push_back(m_model->get(i).value("aid").toString().toStdString());
        return aids;
    }

    std::vector<std::string> requestedMethods() {
        std::vector<std::string> names;
        for (const auto& r : m_server->requests().all())
            names.push_back(vorsim::simMethodName(r.method));
        return names;
    }

    QTemporaryDir m_dir;
    QString m_previousDir;
    std::unique_ptr<vorsim::SimUpdateServer> m_server;
    std::shared_ptr<vorsim::SimToken> m_token;
    std::unique_ptr<AppletListModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    Timeline m_timeline;
};

TEST_F(ModelRoad, GenuineTokenIsVerifiedAndItsAppletsListedBesideTheServers) {
    start();
    verify();
    const auto& events = m_timeline.events();
    EXPECT_TRUE(m_timeline.inOrder({"verifying:true", "bootloader:false", "cosUpdate:true",
                                    "bluetoothUpdate:false", "busy:true",
                                    "log:Collecting data from server.", "verified:true:000000",
                                    "verifying:false"}))
        << dump(events);
    EXPECT_EQ(m_timeline.startingWith("verified:"),
              std::vector<std::string>{"verified:true:000000"});
    EXPECT_TRUE(m_model->getIsVerifySuccess());

    EXPECT_EQ(requestedMethods(),
              (std::vector<std::string>{"getCosVersion", "getBluetoothVersion", "getServeCert",
                                        "verifyRecipt", "getServeCert", "verifyRecipt",
                                        "getImageScript", "getAppVersion"}));
    const auto certs =
        m_server->requests().of<vorlanewallet::ServerCertRequest>(SimMethod::getServeCert);
    ASSERT_EQ(certs.size(), 2u);
    EXPECT_EQ(certs[0].type(), vorlanewallet::ServerCertRequest_RequestType_VERIFY);
    EXPECT_EQ(certs[1].type(), vorlanewallet::ServerCertRequest_RequestType_MANAGE);
    EXPECT_EQ(certs[0].devicesn(), m_token->state().serial);
    EXPECT_EQ(certs[0].envtype(), vorlanewallet::VM);
    const auto images =
        m_server->requests().of<vorlanewallet::ImageScriptRequest>(SimMethod::getImageScript);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(std::vector<int32_t>(images[0].imageno().begin(), images[0].imageno().end()),
              kImageNumbers);
    const auto apps =
        m_server->requests().of<vorlanewallet::VersionRequest>(SimMethod::getAppVersion);
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].cosversion(), "1.0.21");
    EXPECT_EQ(apps[0].devicesn(), m_token->state().serial);

    m_timeline.clear();
    buildRows();
    // The worker's signals as they are emitted; the rows reach the GUI thread after it logged.
    EXPECT_TRUE(m_timeline.inOrder({"log:Collecting data from Quorvix device.",
                                    "log:Data collection completed.", "busy:false", "tip"}))
        << dump(m_timeline.events());
    EXPECT_TRUE(
        m_timeline.inOrder({"log:Data collection completed.", "dataChanged", "dataChanged"}))
        << dump(m_timeline.events());

    // Ascending AID order; the applet offered without versions and not held has no row.
    EXPECT_EQ(rowAids(), (std::vector<std::string>{kU2f, kBtc, kEth}));
    const QVariantMap btc = rowOf(kBtc);
    EXPECT_EQ(btc.value("appletName").toString(), QString("BTC"));
    EXPECT_EQ(btc.value("version").toStringList(), QStringList({"1.0.21", "1.0.22"}));
    EXPECT_EQ(btc.value("size").toString(), QString("1600"));
    EXPECT_EQ(btc.value("keyNewVersion").toString(), QString("1.0.21"));
    EXPECT_EQ(btc.value("serverNewVersion").toString(), QString("1.0.22"));
    EXPECT_EQ(btc.value("status").toString(), QString("update"));
    EXPECT_EQ(btc.value("keyModelData"), btc.value("serverModelData"));
    EXPECT_EQ(btc.value("keyModelData").toJsonObject().value("script").toString(),
              QString("Bitcoin family"));
    EXPECT_EQ(rowOf(kU2f).value("status").toString(), QString("latest"));
    EXPECT_EQ(rowOf(kEth).value("status").toString(), QString("none"));
    EXPECT_EQ(rowOf(kEth).value("keyNewVersion").toString(), QString("none"));

    // The update tip shows once per verification.
    m_timeline.clear();
    buildRows();
    EXPECT_FALSE(m_timeline.has("tip")) << dump(m_timeline.events());
}

struct AppletCase {
    const char* name;
    std::function<void(AppletListModel&)> launch;
    std::string aid;
    std::optional<std::string> tokenVersionAfter;  // nullopt: removed from the token
    std::string keyVersionAfter;
    std::string statusAfter;
};

class AppletOperation : public ModelRoad, public ::testing::WithParamInterface<AppletCase> {};

TEST_P(AppletOperation, ChangesTheTokenAndTheRefreshedRows) {
    const AppletCase& c = GetParam();
    startVerifiedWithRows();
    m_timeline.clear();
    m_server->requests().clear();

    c.launch(*m_model);
    ASSERT_EQ(waitForOperationEnd(), "done");
    EXPECT_TRUE(m_timeline.inOrder({"busy:true", "progress:1"})) << dump(m_timeline.events());

    const auto applets = m_token->state().applets;
    const auto held = applets.find(bytesOf(c.aid));
    if (c.tokenVersionAfter) {
        ASSERT_NE(held, applets.end());
        EXPECT_EQ(held->second, *vorsim::appletVersionFromText(*c.tokenVersionAfter));
    } else {
        EXPECT_EQ(held, applets.end());
    }

    m_timeline.clear();
    buildRows();
    EXPECT_EQ(m_timeline.count("dataChanged"), 2u) << dump(m_timeline.events());
    const QVariantMap row = rowOf(c.aid);
    EXPECT_EQ(row.value("keyNewVersion").toString().toStdString(), c.keyVersionAfter);
    EXPECT_EQ(row.value("status").toString().toStdString(), c.statusAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Road, AppletOperation,
    ::testing::Values(
        AppletCase{"install",
                   [](AppletListModel& m) { m.installScriptThread(kEth.c_str(), "1.0.10", "ETH"); },
                   kEth, std::string("1.0.10"), "1.0.10", "latest"},
        AppletCase{"update",
                   [](AppletListModel& m) {
                       m.updateScriptThread(kBtc.c_str(), "1.0.21", "1.0.22", "BTC");
                   },
                   kBtc, std::string("1.0.22"), "1.0.22", "latest"},
        AppletCase{"uninstall",
                   [](AppletListModel& m) { m.deleteScriptThread(kU2f.c_str(), "1.0.21", "U2F"); },
                   kU2f, std::nullopt, "none", "none"}),
    [](const ::testing::TestParamInfo<AppletCase>& info) { return info.param.name; });

TEST_F(ModelRoad, UpdateSendsOnlyTheOfferedInstallScript) {
    startVerifiedWithRows();
    m_server->requests().clear();
    m_model->updateScriptThread(kBtc.c_str(), "1.0.21", "1.0.22", "BTC");
    ASSERT_EQ(waitForOperationEnd(), "done");
    const auto scripts =
        m_server->requests().of<vorlanewallet::ScriptRequest>(SimMethod::getScript);
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0].scripttype(), vorlanewallet::ScriptRequest_ScriptType_UNINSTALLSCRIPT);
    EXPECT_EQ(scripts[0].appleversion(), "1.0.21");
    EXPECT_EQ(scripts[1].scripttype(), vorlanewallet::ScriptRequest_ScriptType_INSTALLSCRIPT);
    EXPECT_EQ(scripts[1].appleversion(), "1.0.22");
    EXPECT_EQ(scripts[0].sessionid(), scripts[1].sessionid());
}

struct VerifyFailureCase {
    const char* name;
    std::function<vorsim::TokenOptions()> token;
    std::function<void(vorsim::SimUpdateServer&, vorsim::SimToken&)> fault;
    std::vector<std::string> results;  // every changedIsVerifySuccess, in order
    std::vector<std::string> logs;     // user log lines, in order
};

class VerifyFailure : public ModelRoad, public ::testing::WithParamInterface<VerifyFailureCase> {};

TEST_P(VerifyFailure, EndsWithTheCodeTheStartScreenShows) {
    const VerifyFailureCase& c = GetParam();
    start(c.token());
    c.fault(*m_server, *m_token);
    verify();
    EXPECT_EQ(m_timeline.startingWith("verified:"), c.results) << dump(m_timeline.events());
    EXPECT_EQ(m_timeline.startingWith("log:"), c.logs) << dump(m_timeline.events());
    EXPECT_EQ(m_timeline.events().back(), "verifying:false");
    EXPECT_FALSE(m_model->getIsVerifySuccess());
    EXPECT_EQ(
        m_server->requests().of<vorlanewallet::VersionRequest>(SimMethod::getAppVersion).size(),
        0u);
}

const char* const kPipeFailed = "log:establishSecurePipe error, please try again.";
const char* const kVerifyFailed = "log:verifyDevice error, please try again.";

INSTANTIATE_TEST_SUITE_P(
    Road, VerifyFailure,
    ::testing::Values(VerifyFailureCase{"noCertificate",
                                        genuineToken,
                                        [](vorsim::SimUpdateServer&, vorsim::SimToken& token) {
                                            token.forceStatus("80cabf21", 0x6a88);
                                        },
                                        {"verified:false:000802", "verified:false:000803"},
                                        {kPipeFailed, kPipeFailed, kVerifyFailed}},
                      VerifyFailureCase{"counterfeitReceipt",
                                        [] {
                                            vorsim::TokenOptions o = genuineToken();
                                            o.counterfeit = vorsim::Counterfeit::ClonedCertificate;
                                            return o;
                                        },
                                        [](vorsim::SimUpdateServer&, vorsim::SimToken&) {},
                                        {"verified:false:000803"},
                                        {kPipeFailed, kPipeFailed, kVerifyFailed}},
                      VerifyFailureCase{
                          "serverDown",
                          genuineToken,
                          [](vorsim::SimUpdateServer& server, vorsim::SimToken&) { server.stop(); },
                          {"verified:false:000001"},
                          {kPipeFailed, kPipeFailed, kVerifyFailed}},
                      VerifyFailureCase{"imageRequestRefused",
                                        genuineToken,
                                        [](vorsim::SimUpdateServer& server, vorsim::SimToken&) {
                                            vorsim::SimMethodControl refuse;
                                            refuse.forcedCode = "000100";
                                            server.controls().set(SimMethod::getImageScript,
                                                                  refuse);
                                        },
                                        {"verified:false:000803"},
                                        {kVerifyFailed}}),
    [](const ::testing::TestParamInfo<VerifyFailureCase>& info) { return info.param.name; });

struct MissingScriptCase {
    const char* name;
    std::function<void(AppletListModel&)> launch;
    std::string missingText;
    std::string failureLine;
    size_t scriptRequests;
};

class MissingScript : public ModelRoad, public ::testing::WithParamInterface<MissingScriptCase> {};

TEST_P(MissingScript, FailsWithoutTouchingTheToken) {
    const MissingScriptCase& c = GetParam();
    startVerifiedWithRows();
    const auto appletsBefore = m_token->state().applets;
    m_timeline.clear();
    m_server->requests().clear();
    m_token->clearReceived();

    c.launch(*m_model);
    ASSERT_EQ(waitForOperationEnd(), "failed");
    const std::string missing = "log:Unknown error, please try again.\n" + c.missingText +
                                " Script missing, please contact " VOR_TEST_SUPPORT_EMAIL
                                " for technical support.";
    EXPECT_EQ(
        m_timeline.startingWith("log:"),
        (std::vector<std::string>{missing, "log:" + c.failureLine + " error, please try again."}));
    EXPECT_TRUE(m_timeline.inOrder({"busy:true", "busy:false", "progress:-1"}))
        << dump(m_timeline.events());
    EXPECT_EQ(m_server->requests().of<vorlanewallet::ScriptRequest>(SimMethod::getScript).size(),
              c.scriptRequests);
    EXPECT_EQ(m_token->state().applets, appletsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Road, MissingScript,
    ::testing::Values(MissingScriptCase{"install",
                                        [](AppletListModel& m) {
                                            m.installScriptThread(kEth.c_str(), "9.9.9", "ETH");
                                        },
                                        "Install", "installScript", 1},
                      // Without a delete script the install script is not even asked for.
                      MissingScriptCase{"update",
                                        [](AppletListModel& m) {
                                            m.updateScriptThread(kUnknown.c_str(), "1.0.1", "1.0.2",
                                                                 "XYZ");
                                        },
                                        "Uninstall", "updateScript", 1},
                      MissingScriptCase{"uninstall",
                                        [](AppletListModel& m) {
                                            m.deleteScriptThread(kUnknown.c_str(), "1.0.1", "XYZ");
                                        },
                                        "Uninstall", "deleteScript", 1}),
    [](const ::testing::TestParamInfo<MissingScriptCase>& info) { return info.param.name; });

}  // namespace

namespace {

TEST_F(ModelRoad, QuittingWaitsForARunningVerification) {
    start();
    vorsim::SimMethodControl stall;
    stall.delay = std::chrono::minutes(5);
    m_server->controls().set(SimMethod::getCosVersion, stall);
    m_server->requests().clear();
    m_model->verifyDeviceThread();
    ASSERT_TRUE(m_server->requests().waitForCount(1, std::chrono::seconds(30)));

    // The worker is held inside the server call: it is still tracked.
    EXPECT_FALSE(m_model->waitForWorkers(std::chrono::milliseconds(0)));
    m_server->stop();  // ends the stalled call
    EXPECT_TRUE(m_model->waitForWorkers(std::chrono::seconds(60)));
    ASSERT_TRUE(waitForEvent("verifying:false")) << dump(m_timeline.events());
    EXPECT_EQ(m_timeline.startingWith("verified:").back(), "verified:false:000001");
}

}  // namespace
