// What the applet page costs per row: every role of every row through data(), and the QML
// get() of every row. Rows come from the real road (watch, verification, row building) against
// the simulated token and update server, so the model holds them as it does in use.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "appletlistmodel.h"
#include "quietbenchmarks.h"
#include "serveraddressfile.h"
#include "simtoken.h"
#include "simupdateserver.h"

namespace {

// One plugged token, one server offering `rows` applets, one model with its rows built.
class Road {
public:
    // Each step needs the one before, so any failure returns early and leaves the later members
    // empty. ready() then checks both the model and its row count, so the caller can tell a
    // partial Road from a full one.
    explicit Road(int rows) : m_rows(rows) {
        vorsim::Bus::instance().reset();
        // The working directory is not restored afterwards. Files written relative to it land in
        // the temporary directory, which is removed when the Road is destroyed.
        QDir::setCurrent(m_dir.path());
        vorsim::SimCatalogue catalogue = vorsim::SimCatalogue::demo();
        catalogue.applets.clear();
        for (int i = 0; i < rows; ++i) {
            char aid[17];
            // The AID is eight fixed hex characters plus the index as eight hex digits, so sixteen
            // characters and the terminator fill the 17 bytes. Row 255, for example, gets
            // "f07a35c1000000ff", and every row's AID differs.
            std::snprintf(aid, sizeof aid, "f07a35c1%08x", static_cast<unsigned>(i));
            catalogue.applets.push_back({aid,
                                         "Applet " + std::to_string(i),
                                         "VorlaneSBR",
                                         "icon",
                                         "about",
                                         {{"1.0.1", "1536", "First", "First"}}});
        }
        m_server = std::make_unique<vorsim::SimUpdateServer>(catalogue);
        // Port 0 lets the system pick a free port, so the address the server actually bound has to
        // be written out before the model can look for it.
        if (!m_server->start("127.0.0.1", 0) || !vorsim::writeServerAddressFile(*m_server)) return;
        m_token = vorsim::SimToken::plugNew();
        m_model = std::make_unique<AppletListModel>();
        // A direct connection runs the slot in whichever thread emits, which need not be this one,
        // so the flag is atomic. Once any insert is seen, it stays true.
        std::atomic<bool> present{false};
        QObject::connect(
            &m_model->key(), &CVorKey::changeIsInsert, &m_context,
            [&present](bool isInsert, bool) { present = present || isInsert; },
            Qt::DirectConnection);
        // Monitoring starts only after the connection exists, so an insert reported at once is not
        // missed.
        m_model->key().monitorThread();
        if (!waitFor([&] { return present.load(); })) return;
        m_model->key().connectDevice();
        m_model->verifyDevice();
        if (!m_model->getIsVerifySuccess()) return;
        m_model->processData();
        // The wait's result is not checked here; ready() compares the row count later.
        waitFor([&] { return m_model->rowCount() == rows; });
    }

    ~Road() {
        // Workers are awaited before the model goes. Then the token, server and bus are torn down
        // in the reverse of the order they were set up.
        if (m_model) m_model->waitForWorkers(std::chrono::seconds(30));
        m_model.reset();
        m_token.reset();
        if (m_server) m_server->stop();
        vorsim::Bus::instance().reset();
    }

    bool ready() const { return m_model && m_model->rowCount() == m_rows; }
    AppletListModel& model() { return *m_model; }

private:
    // Serves the GUI thread's events until done, within a bound.
    static bool waitFor(const std::function<bool()>& done) {
        // The deadline gives each wait 60 seconds, and every pass serves events for at most 20 ms.
        QDeadlineTimer deadline(60000);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    int m_rows;
    QTemporaryDir m_dir;
    // This is the receiver context of the insert connection, so the connection is dropped when the
    // Road goes.
    QObject m_context;
    std::unique_ptr<vorsim::SimUpdateServer> m_server;
    std::shared_ptr<vorsim::SimToken> m_token;
    std::unique_ptr<AppletListModel> m_model;
};

// Google Benchmark calls each case several times; the road of the current size is kept.
std::unique_ptr<Road> g_road;

AppletListModel* modelWith(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    // A Road is reused only when it is ready and has the requested size. Running 10, 100 and 1000
    // rows rebuilds on each change of size, and the next benchmark's 10 rebuilds again. The old
    // Road is reset first so its teardown resets the bus before the new constructor uses it.
    if (!g_road || !g_road->ready() || g_road->model().rowCount() != rows) {
        g_road.reset();
        g_road = std::make_unique<Road>(rows);
    }
    if (!g_road->ready()) {
        state.SkipWithError("the road did not build the rows");
        return nullptr;
    }
    return &g_road->model();
}

void perRow(benchmark::State& state) {
    // The iteration-invariant rate multiplies the row count by the iterations and divides by the
    // time, and inverting turns that into seconds per row. For example, 100 rows over 1000
    // iterations in 0.5 s gives 200000 rows per second, shown as 5 µs per row.
    state.counters["per_row"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PageDataEveryRole(benchmark::State& state) {
    AppletListModel* model = modelWith(state);
    if (!model) return;
    // The roles are read once, outside the timed loop, so the cost of roleNames() is not measured.
    const QList<int> roles = model->roleNames().keys();
    const int rows = model->rowCount();
    for (auto _ : state) {
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model->index(row, 0);
            for (int role : roles) benchmark::DoNotOptimize(model->data(index, role));
        }
    }
    perRow(state);
}
BENCHMARK(BM_PageDataEveryRole)->Arg(10)->Arg(100)->Arg(1000);

void BM_PageGetEveryRow(benchmark::State& state) {
    AppletListModel* model = modelWith(state);
    if (!model) return;
    const int rows = model->rowCount();
    for (auto _ : state) {
        for (int row = 0; row < rows; ++row) benchmark::DoNotOptimize(model->get(row));
    }
    perRow(state);
}
BENCHMARK(BM_PageGetEveryRow)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

int main(int argc, char** argv) {
    // The teardown drops the Road while the QCoreApplication still exists.
    return runQuietBenchmarks<QCoreApplication>(argc, argv, [] { g_road.reset(); });
}
