// A user's clicks through the real screens, on the real model, controller, device library and
// update-server client, against a simulated token and the simulated update server.

#include <gtest/gtest.h>

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "appletlistmodel.h"
#include "qmlbrandlinks.h"
#include "roadapplets.h"
#include "serveraddressfile.h"
#include "simtoken.h"
#include "simupdateserver.h"
#include "windowdriver.h"

namespace {

using roadapplets::bytesOf;
using roadapplets::kBtc;
using roadapplets::kEth;

class PagesRoad : public ::testing::Test {
protected:
    void SetUp() override {
        vorsim::Bus::instance().reset();
        ASSERT_TRUE(m_dir.isValid());
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        m_server = std::make_unique<vorsim::SimUpdateServer>();
        ASSERT_TRUE(m_server->start("127.0.0.1", 0));
        ASSERT_TRUE(vorsim::writeServerAddressFile(*m_server));

        vorsim::TokenOptions options;
        options.state.applets = {{bytesOf(kBtc), 0x01000201}};
        m_token = vorsim::SimToken::plugNew(std::move(options));

        m_model = std::make_unique<AppletListModel>();
        m_engine.rootContext()->setContextProperty("myModel", m_model.get());
        m_engine.rootContext()->setContextProperty("cvorKey", &m_model->key());
        publishBrandLinks(m_engine.rootContext());
        m_engine.load(QUrl("qrc:/main.qml"));
        ASSERT_FALSE(m_engine.rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine.rootObjects().first());
        ASSERT_NE(m_window, nullptr);
        m_driver = std::make_unique<WindowDriver>(m_window);
    }

    void TearDown() override {
        EXPECT_TRUE(m_model->waitForWorkers(std::chrono::seconds(30)));
        m_driver.reset();
        for (QObject* root : m_engine.rootObjects()) delete root;
        m_engine.collectGarbage();
        m_model.reset();
        m_token.reset();
        m_server->stop();
        vorsim::Bus::instance().reset();
        QDir::setCurrent(m_previousDir);
    }

    bool tokenHolds(const std::string& aid) const {
        return m_token->state().applets.count(bytesOf(aid)) > 0;
    }

    // The applet's row on the page shown, in the installed or in the available tab.
    QQuickItem* row(const std::string& aid, bool isServer) const {
        return m_driver->find([&](QQuickItem* item) {
            return item->property("aid").toString().toStdString() == aid &&
                   item->property("isServer").isValid() &&
                   item->property("isServer").toBool() == isServer;
        });
    }

    // Something runs: the busy overlay takes every click.
    bool busy() const { return m_driver->findNamed("busyOverlay") != nullptr; }

    // A modal tip is open: it takes every click but its own.
    bool tipOpen(const char* name) const {
        auto* tip = m_window->findChild<QObject*>(name);
        return tip && tip->property("visible").toBool();
    }

    // The steps below run once per poll of a bounded wait, each doing what a user looking at
    // the screen would do next. Answers the update tip that the offered firmware brings up.
    void answerUpdateTip() {
        if (busy() || !tipOpen("updateTip")) return;
        auto* tip = m_window->findChild<QObject*>("updateTip");
        auto* content = tip->property("contentItem").value<QQuickItem*>();
        if (QQuickItem* ok = m_driver->findNamedIn(content, "okButton")) m_driver->click(ok);
    }

    // True once the applet page shows the tab, slid into place; else chooses the tab.
    bool onTab(int tab) {
        answerUpdateTip();
        QQuickItem* view = m_driver->findNamed("swipeView");
        if (!view || busy() || tipOpen("updateTip")) return false;
        if (view->property("currentIndex").toInt() != tab) {
            if (QQuickItem* button = m_driver->findNamed(QString("tab%1").arg(tab)))
                m_driver->click(button);
            return false;
        }
        auto* content = view->property("contentItem").value<QQuickItem*>();
        return content &&
               qFuzzyCompare(content->property("contentX").toReal() + 1, tab * view->width() + 1);
    }

    // Waits until the page shown (a fresh one after every rebuild) lists the applet in the tab.
    bool pageLists(const std::string& aid, bool isServer) {
        return WindowDriver::waitFor(
            [&] { return onTab(isServer ? 1 : 0) && row(aid, isServer) != nullptr; });
    }

    // Presses a row's button, then OK in its confirmation.
    bool pressAndConfirm(const std::string& aid, bool isServer, const QString& button) {
        return WindowDriver::waitFor([&] {
            if (QQuickItem* ok = m_driver->findNamed("confirmOkButton")) {
                m_driver->click(ok);
                return true;
            }
            if (!onTab(isServer ? 1 : 0)) return false;
            QQuickItem* target = row(aid, isServer);
            if (QQuickItem* pressed = target ? m_driver->findNamedIn(target, button) : nullptr)
                m_driver->click(pressed);
            return false;
        });
    }

    // From the applet page to the bootloader page: on the firmware page in normal mode the box
    // ticked, then OK; the token confirms and comes back in bootloader mode.
    void switchToTheBootloaderPage() {
        ASSERT_TRUE(pageLists(kBtc, false)) << "the verified token's applets never showed";
        QQuickItem* updateView = nullptr;
        ASSERT_TRUE(WindowDriver::waitFor([&] {
            answerUpdateTip();
            if ((updateView = m_driver->findNamed("updateView")) != nullptr) return true;
            if (QQuickItem* entry = m_driver->findNamed("navEntry1"); entry && !busy())
                m_driver->click(entry);
            return false;
        }));
        ASSERT_TRUE(m_driver->clickNamed("confirmBox", updateView));
        ASSERT_TRUE(m_driver->clickNamed("okButton", updateView));
        ASSERT_TRUE(onTheBootloaderPage()) << "the bootloader page never showed";
    }

    bool onTheBootloaderPage() {
        return WindowDriver::waitFor([&] {
            return m_token->state().mode == vorsim::TokenMode::Bootloader && !busy() &&
                   m_driver->findNamed("switchBackButton") != nullptr;
        });
    }

    QTemporaryDir m_dir;
    QString m_previousDir;
    std::unique_ptr<vorsim::SimUpdateServer> m_server;
    std::shared_ptr<vorsim::SimToken> m_token;
    std::unique_ptr<AppletListModel> m_model;
    QQmlApplicationEngine m_engine;
    QQuickWindow* m_window = nullptr;
    std::unique_ptr<WindowDriver> m_driver;
};

TEST_F(PagesRoad, InstallThenUninstallAnOfferedApplet) {
    ASSERT_TRUE(pageLists(kBtc, false)) << "the verified token's applets never showed";
    // The icon address of the server's catalogue is a picture on this machine.
    EXPECT_TRUE(WindowDriver::waitFor([&] {
        QQuickItem* btc = row(kBtc, false);
        QQuickItem* icon = btc ? m_driver->findNamedIn(btc, "appletIcon") : nullptr;
        return icon && icon->property("status").toInt() == 1;  // Image.Ready
    }));
    ASSERT_TRUE(pageLists(kEth, true));
    EXPECT_FALSE(tokenHolds(kEth));

    ASSERT_TRUE(pressAndConfirm(kEth, true, "installButton"));
    ASSERT_TRUE(WindowDriver::waitFor([&] { return tokenHolds(kEth); }));
    ASSERT_TRUE(pageLists(kEth, false)) << "a fresh page lists the new applet as installed";

    ASSERT_TRUE(pressAndConfirm(kEth, false, "uninstallButton"));
    ASSERT_TRUE(WindowDriver::waitFor([&] { return !tokenHolds(kEth); }));
    ASSERT_TRUE(pageLists(kEth, true)) << "a fresh page offers the removed applet again";
    EXPECT_TRUE(tokenHolds(kBtc));
}

TEST_F(PagesRoad, FirmwareUpdateThroughBootloaderModeAndBack) {
    const uint16_t firmwareBefore = m_token->state().firmwareVersion;
    switchToTheBootloaderPage();
    ASSERT_TRUE(m_driver->clickNamed("startUpdateButton"));

    // The result popup recovers the applets, then the applet page returns in normal mode.
    EXPECT_TRUE(WindowDriver::waitFor([&] { return m_driver->findNamed("successView"); }))
        << "the result popup never showed its success view";
    ASSERT_TRUE(WindowDriver::waitFor([&] {
        return m_token->state().mode == vorsim::TokenMode::Normal && !busy() &&
               m_driver->findNamed("swipeView") != nullptr;
    })) << "the applet page never came back";
    EXPECT_NE(m_token->state().firmwareVersion, firmwareBefore);
    EXPECT_TRUE(tokenHolds(kBtc)) << "the applet held before the update was not recovered";
    EXPECT_TRUE(pageLists(kBtc, false));
}

TEST_F(PagesRoad, AppletsComeBackAfterAReplugOnTheBootloaderPage) {
    switchToTheBootloaderPage();
    m_token->unplug();
    ASSERT_TRUE(WindowDriver::waitFor([&] { return !m_driver->findNamed("switchBackButton"); }))
        << "the start screen never showed";
    m_token->plug();
    ASSERT_TRUE(onTheBootloaderPage()) << "the bootloader page never came back";
    ASSERT_TRUE(m_driver->clickNamed("startUpdateButton"));

    // The result popup names the applet it recovers, then the applet page returns.
    EXPECT_TRUE(WindowDriver::waitFor([&] {
        QQuickItem* name = m_driver->findNamed("nameLine");
        return name && name->property("text").toString() == "BTC";
    })) << "the recovery popup never named the applet";
    ASSERT_TRUE(WindowDriver::waitFor([&] {
        return m_token->state().mode == vorsim::TokenMode::Normal && !busy() &&
               m_driver->findNamed("swipeView") != nullptr;
    })) << "the applet page never came back";
    EXPECT_TRUE(tokenHolds(kBtc)) << "the applet held before the switch was not recovered";
    EXPECT_TRUE(pageLists(kBtc, false));
}

}  // namespace
