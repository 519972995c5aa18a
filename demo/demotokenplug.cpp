// The demo as a user starts it: its own simulated update server, and a genuine simulated token
// that arrives on the simulated bus shortly after start, as if the user had plugged it in;
// unless a list of demo steps drives the demo instead.

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bytes.h"
#include "demodriver.h"
#include "demoserver.h"
#include "simtoken.h"
#include "simupdateserver.h"

namespace {

constexpr int kPlugDelayMs = 1500;
// The demo catalogue's BTC applet at an older version than the server's, so the applet page
// shows an installed row with an update.
constexpr const char* kDemoAppletAid = "f07a35c19e8300534252000042544301";
constexpr uint32_t kDemoAppletVersion = 0x01000201;

std::unique_ptr<vorsim::SimUpdateServer> demoServer;
std::shared_ptr<vorsim::SimToken> demoToken;

// Runs while the application object is constructed, before the model reads "ip_config.info".
void startDemo() {
    if (startDemoDriver()) return;
    demoServer = std::make_unique<vorsim::SimUpdateServer>();
    if (!startDemoServer(*demoServer)) {
        std::fprintf(stderr, "the simulated update server did not start\n");
        std::exit(1);
    }
    QTimer::singleShot(kPlugDelayMs, qApp, [] {
        vorsim::TokenOptions options;
        options.keepsReceived = false;
        options.state.applets[*vorsim::fromHex(kDemoAppletAid)] = kDemoAppletVersion;
        demoToken = vorsim::SimToken::plugNew(options);
    });
    // Unplugged while the bus still exists, before static teardown; the server goes with it.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        demoToken.reset();
        demoServer->stop();
        demoServer.reset();
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startDemo)
