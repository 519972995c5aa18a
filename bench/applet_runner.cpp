// A script line's host cost: an install script of 10,000 lines read and sent by the controller's
// install runner over the simulated bus, to a card that answers 9000 at once. The figure is the
// run's time divided by its lines: with the runner's developer log written (into /dev/null, as
// the program writes it to its standard error), and with the debug log switched off.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "cvorkey.h"
#include "simbus.h"

namespace {

constexpr int kLines = 10000;

class AnswersOk : public vorsim::Responder {
public:
    vorsim::Bytes respond(const std::string&, const vorsim::Bytes&) override {
        return {0x90, 0x00};
    }
};

// A load block: each line a LOAD command with 255 bytes of data, the last one's block number
// marking the end.
std::string installScript() {
    std::string script;
    const std::string data(510, 'c');
    char head[16];
    for (int i = 0; i < kLines; ++i) {
        std::snprintf(head, sizeof head, "80e8%02x%02xff", i == kLines - 1 ? 0x80 : 0x00, i & 0xff);
        script += head + data + "\n";
    }
    return script;
}

void BM_InstallScriptPerLine(benchmark::State& state) {
    QTemporaryDir dir;
    const QString previousDir = QDir::currentPath();
    QDir::setCurrent(dir.path());
    std::ofstream("installScript", std::ios::binary) << installScript();

    auto& bus = vorsim::Bus::instance();
    bus.reset();
    bus.plug(0x3F7C, 0x0891, {"bench-card"}, std::make_shared<AnswersOk>());
    auto key = std::make_unique<CVorKey>();
    key->ListDevices();
    key->connectDevice();
    if (key->currentDevice() == CVorKey::kEmptySlot) {
        state.SkipWithError("no simulated card");
        return;
    }
    bool failed = false;
    QObject::connect(key.get(), &CVorKey::changeProgress,
                     [&failed](float progress) { failed = failed || progress < 0; });
    const DisplayKeyInfo info{"Bench", "1.0.0"};
    const bool withLog = state.range(0) != 0;
    QLoggingCategory::setFilterRules(withLog ? "default.debug=true" : "default.debug=false");
    // The runner's developer log goes out as in the program, into nothing.
    std::fflush(stderr);
    const int savedStderr = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(null);
    for (auto _ : state) {
        key->InstallScript(key->currentDevice(), info);
    }
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    QLoggingCategory::setFilterRules(QString());
    if (failed) state.SkipWithError("the install run failed");
    state.counters["per_line"] = benchmark::Counter(
        kLines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    key.reset();
    bus.reset();
    QDir::setCurrent(previousDir);
}
BENCHMARK(BM_InstallScriptPerLine)
    ->ArgName("developer_log")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
