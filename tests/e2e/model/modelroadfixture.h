/*
 * Runs the real applet model against a simulated token and update server, and records every signal
 * the window would react to as a plain string. SetUp empties the bus, moves into a temporary
 * directory, starts the server on a free port and writes its address file. start then plugs a
 * token, builds the model under a fatal item-model tester, attaches the Timeline and waits for the
 * insertion. The helpers verify, buildRows and startVerifiedWithRows each wait for their events
 * and then for the busy state to drop, so the next operation asked for is not refused. TearDown
 * waits for workers before it destroys the model, token and server.
 */
#pragma once
// The fixture of the user's roads through the real model, controller, device library and
// update-server client, against a simulated token on the simulated bus and the simulated update
// server.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "appletlistmodel.h"
#include "eventwait.h"
#include "roadapplets.h"
#include "serveraddressfile.h"
#include "simtoken.h"
#include "simupdateserver.h"

namespace modelroad {

using roadapplets::bytesOf;
using roadapplets::kBtc;
using roadapplets::kEth;
using vorsim::SimMethod;

inline const std::string kU2f = "a0000006472f0001";                  // held 1.0.21, offered 1.0.21
inline const std::string kOld = "f07a35c19e830053425200004c544301";  // offered without any version
inline const std::string kUnknown = "f07a35c19e8300534252000000000099";  // not in the catalogue

inline const std::vector<int32_t> kImageNumbers = {1,  2,  11, 12, 13, 19, 21, 22, 23, 30, 31, 32,
                                                   33, 34, 81, 82, 83, 91, 92, 40, 41, 42, 43};

// Starts from the demo catalogue and replaces its applets: BTC offers two versions, so an update
// exists; LTC offers an empty version list; kUnknown is left out entirely.
inline vorsim::SimCatalogue catalogue() {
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

// Two applets, BTC and U2F, are installed at the same encoded version; ETH is absent, so
// installing it is a fresh install.
inline vorsim::TokenOptions genuineToken() {
    vorsim::TokenOptions options;
    options.state.applets = {{bytesOf(kBtc), 0x01000201}, {bytesOf(kU2f), 0x01000201}};
    return options;
}

// Anchored at the start of the line, it matches the date, one non-space token and a space, so a
// line like "<date> <time> Done." is recorded as "log:Done.".
inline const QString kLogPrefix = QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\S+ ");

// What the user interface would see, in the order it arrives on the GUI thread.
class Timeline : public QObject {
public:
    // Each describer turns its signal's arguments into a stable string; the describers that take
    // auto... ignore their arguments entirely.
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
            // Only the ends are kept: any negative value gives "-1", 1.0 or more gives "1", and
            // 0.5 gives "part", so tests never depend on intermediate values.
            return std::string("progress:") + (p < 0 ? "-1" : p >= 1.0f ? "1" : "part");
        });
        on(&key, &CVorKey::changeLogText, [](QString line) {
            // line is a by-value copy, so remove edits only the recorded text.
            return "log:" + line.remove(QRegularExpression(kLogPrefix)).toStdString();
        });
        // watch already connects these signals, so calling watchFirmwareRoad again on the same
        // model would record each of them twice.
        watchFirmwareRoad(model);
    }

    // The mode switch, the updates and the return to the applet page.
    void watchFirmwareRoad(AppletListModel& model) {
        CVorKey& key = model.key();
        on(&model, &AppletListModel::jumpToApplicationPage,
           [](auto...) { return std::string("jump"); });
        on(&model, &AppletListModel::recoveringAppName,
           [](QString name) { return "recovering:" + name.toStdString(); });
        on(&key, &CVorKey::isOperatorSuccess,
           [](bool v) { return std::string("operator:") + (v ? "true" : "false"); });
        on(&key, &CVorKey::changeIsSwitching,
           [](bool v) { return std::string("switching:") + (v ? "true" : "false"); });
        on(&key, &CVorKey::userCancelSignal, [](auto...) { return std::string("userCancel"); });
        on(&key, &CVorKey::convertDeviceFinishSignal,
           [](auto...) { return std::string("converted"); });
        on(&key, &CVorKey::cosUpdateSuccessSignal,
           [](auto...) { return std::string("cosSucceeded"); });
        on(&key, &CVorKey::cosUpdateFailedSignal, [](auto...) { return std::string("cosFailed"); });
        on(&key, &CVorKey::blueToothUpdateFailedSignal,
           [](auto...) { return std::string("bluetoothFailed"); });
        on(&key, &CVorKey::okIsClick, [](auto...) { return std::string("okIsClick"); });
    }

    // Returns a copy made under the lock, so callers can iterate while worker threads keep
    // appending.
    std::vector<std::string> events() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }
    bool has(const std::string& e) const { return count(e) > 0; }
    // Counts exact matches on one snapshot.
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
            // The search resumes just after the previous match, so repeated entries in expected
            // need distinct occurrences; {"a","b"} matches [b,a,b] but not [b,a].
            it = std::find(it, all.end(), e);
            if (it == all.end()) return false;
            ++it;
        }
        return true;
    }

private:
    // The Timeline is the connection context, so the connections end when it is destroyed;
    // describe is captured by value.
    template <typename Sender, typename Signal, typename Describe>
    void on(Sender* sender, Signal signal, Describe describe) {
        // Direct: every emission is recorded as it happens, on the emitting thread.
        connect(
            sender, signal, this,
            [this, describe](auto... args) {
                // The string is formatted before the lock is taken, so only the push happens
                // inside the critical section.
                std::string e = describe(args...);
                std::lock_guard<std::mutex> lock(m_mutex);
                m_events.push_back(std::move(e));
            },
            Qt::DirectConnection);
    }

    // The mutex is mutable so the const queries can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// Gives one indented line per event, for assertion messages.
inline std::string dump(const std::vector<std::string>& events) {
    std::string out;
    for (const auto& e : events) out += "  " + e + "\n";
    return out;
}

class ModelRoad : public ::testing::Test {
protected:
    void SetUp() override {
        // The bus is reset first, so no token left over from a previous test is seen.
        vorsim::Bus::instance().reset();
        ASSERT_TRUE(m_dir.isValid());
        m_previousDir = QDir::currentPath();
        // Relative-path files written during the test land in the temporary directory and are
        // deleted along with it.
        QDir::setCurrent(m_dir.path());
        m_server = std::make_unique<vorsim::SimUpdateServer>(catalogue());
        m_server->requests().setRecording(true);
        // Port 0 lets the system choose a free port; the address file is then written from the
        // running server.
        ASSERT_TRUE(m_server->start("127.0.0.1", 0));
        ASSERT_TRUE(vorsim::writeServerAddressFile(*m_server));
    }

    void TearDown() override {
        // Workers get up to 30 seconds to finish, because they may still be using the model; the
        // tester goes before the model it observes.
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
        return vortest::waitServingEvents(done, ms);
    }
    // Counts are cumulative over the whole timeline, so times must include earlier occurrences
    // unless the timeline was cleared.
    bool waitForEvent(const std::string& e, size_t times = 1) {
        return waitFor([&] { return m_timeline.count(e) >= times; });
    }
    // Waits until every workflow thread of the model has ended and the busy state is down, so
    // the next operation asked for is not refused.
    bool waitForWorkflows(int ms = 60000) {
        return waitFor(
            [&] {
                // A zero timeout turns waitForWorkers into a poll, which is repeated until busy is
                // also down.
                return m_model->waitForWorkers(std::chrono::milliseconds(0)) &&
                       !m_model->key().busy().running();
            },
            ms);
    }

    // A token is plugged, the program starts and watches devices, as the main window does.
    void start(vorsim::TokenOptions options = genuineToken()) {
        // The token is plugged before monitoring starts, so the first scan finds it and emits
        // "insert:true:false".
        m_token = vorsim::SimToken::plugNew(std::move(options));
        m_model = std::make_unique<AppletListModel>();
        // Fatal mode aborts the test on the first model-consistency violation.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_timeline.watch(*m_model);
        m_model->key().monitorThread();
        ASSERT_TRUE(waitForEvent("insert:true:false")) << dump(m_timeline.events());
    }

    void verify() {
        // Clearing first leaves only the requests from verification onward.
        m_server->requests().clear();
        m_model->verifyDeviceThread();
        ASSERT_TRUE(waitForEvent("verifying:false")) << dump(m_timeline.events());
        // Its busy state ends before the page takes a click.
        ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    }

    // A successful row building: its worker ended and the rows swapped in.
    void buildRows() {
        // Baselines taken now stop the busy:false and dataChanged events left by verification from
        // satisfying the wait; the wait needs two new dataChanged events.
        const size_t busyBefore = m_timeline.count("busy:false");
        const size_t changedBefore = m_timeline.count("dataChanged");
        m_model->processDataThread();
        ASSERT_TRUE(waitFor([&] {
            return m_timeline.count("busy:false") > busyBefore &&
                   m_timeline.count("dataChanged") >= changedBefore + 2;
        })) << dump(m_timeline.events());
        ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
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
        // Both an end of progress and busy:false must have been seen, in any order.
        const bool ended = waitFor([&] {
            return (m_timeline.has("progress:1") || m_timeline.has("progress:-1")) &&
                   m_timeline.has("busy:false");
        });
        EXPECT_TRUE(ended) << dump(m_timeline.events());
        // Reads the whole timeline, so a progress:1 left from an earlier operation also yields
        // "done" unless the timeline was cleared.
        return m_timeline.has("progress:1") ? "done" : "failed";
    }

    // Scans the rows through get, returns the first match, and returns an empty map when no row
    // has that aid.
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

    // Keeps the order in which the server recorded the requests.
    std::vector<std::string> requestedMethods() {
        std::vector<std::string> names;
        for (const auto& r : m_server->requests().all())
            names.push_back(vorsim::simMethodName(r.method));
        return names;
    }

    QTemporaryDir m_dir;
    QString m_previousDir;
    std::unique_ptr<vorsim::SimUpdateServer> m_server;
    // The token is shared and replaced by each plugNew, which leaves a pulled token in existence
    // while another reference holds it.
    std::shared_ptr<vorsim::SimToken> m_token;
    std::unique_ptr<AppletListModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    Timeline m_timeline;
};

}  // namespace modelroad
