// What one user line costs the program's window, with the log view shut and open, once the run
// has told 100 or 10,000 lines. The window is the program's own, its main screen brought up by
// the real road against the simulated token and update server. A line is told as the program
// tells it (its handler runs at once), and the view's list is laid out as its next frame would
// lay it out; drawing is left out, as it covers only the lines in sight either way.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlProperty>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "appletlistmodel.h"
#include "mainwindow.h"
#include "quietbenchmarks.h"
#include "serveraddressfile.h"
#include "simtoken.h"
#include "simupdateserver.h"

namespace {

// Serves the GUI thread's events until done, within a bound.
bool waitFor(const std::function<bool()>& done) {
    QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The program's window showing its main screen for one plugged token, idle.
class Window {
public:
    Window() {
        vorsim::Bus::instance().reset();
        QDir::setCurrent(m_dir.path());
        m_server = std::make_unique<vorsim::SimUpdateServer>(vorsim::SimCatalogue::demo());
        if (!m_server->start("127.0.0.1", 0) || !vorsim::writeServerAddressFile(*m_server)) return;
        m_token = vorsim::SimToken::plugNew();
        m_model = std::make_unique<AppletListModel>();
        if (!showMainWindow(m_engine, *m_model)) return;
        m_root = m_engine.rootObjects().value(0);
        m_ready = waitFor([this] {
            return property("showsMainScreen").toBool() && !property("isBusyNow").toBool() &&
                   m_root->findChild<QObject*>("logView") != nullptr;
        });
    }

    ~Window() {
        if (m_model) m_model->waitForWorkers(std::chrono::seconds(30));
        qDeleteAll(m_engine.rootObjects());
        m_model.reset();
        m_token.reset();
        if (m_server) m_server->stop();
        vorsim::Bus::instance().reset();
    }

    bool ready() const { return m_ready; }

    void tell() { m_model->key().LogToText(QStringLiteral("ETH application is being installed.")); }

    int lineCount() const { return lines()->property("count").toInt(); }

    // The log view's list once the view is open or shut, or null.
    QObject* openView(bool open) {
        QObject* view = m_root->findChild<QObject*>("logView");
        QMetaObject::invokeMethod(view, open ? "open" : "close");
        if (!waitFor([view, open] {
                return view->property("opened").toBool() == open &&
                       view->property("visible").toBool() == open;
            }))
            return nullptr;
        return view->findChild<QObject*>("logList");
    }

private:
    QVariant property(const char* name) const { return QQmlProperty::read(m_root, name); }
    QObject* lines() const { return property("logLines").value<QObject*>(); }

    QTemporaryDir m_dir;
    std::unique_ptr<vorsim::SimUpdateServer> m_server;
    std::shared_ptr<vorsim::SimToken> m_token;
    std::unique_ptr<AppletListModel> m_model;
    QQmlApplicationEngine m_engine;
    QObject* m_root = nullptr;
    bool m_ready = false;
};

// Each line told stays: a case of N lines ends at N + kIterations.
constexpr int kIterations = 200;

// The window of the last case, topped up to the next one's size, or made anew if it holds more.
std::unique_ptr<Window> g_window;

void BM_UserLine(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    if (!g_window || !g_window->ready() || g_window->lineCount() > lines) {
        g_window.reset();
        g_window = std::make_unique<Window>();
    }
    if (!g_window->ready()) {
        state.SkipWithError("the main screen did not come up");
        return;
    }
    const bool viewOpen = state.range(1) != 0;
    while (g_window->lineCount() < lines) g_window->tell();
    QObject* list = g_window->openView(viewOpen);
    if (viewOpen && list == nullptr) {
        state.SkipWithError("the log view did not open");
        return;
    }
    QCoreApplication::processEvents();
    for (auto _ : state) {
        g_window->tell();
        if (viewOpen) QMetaObject::invokeMethod(list, "forceLayout");
        // The frame it asks for, outside the measure.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UserLine)
    ->ArgNames({"lines", "view_open"})
    ->ArgsProduct({{100, 10000}, {0, 1}})
    ->Iterations(kIterations)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runQuietBenchmarks<QGuiApplication>(argc, argv, [] { g_window.reset(); });
}
