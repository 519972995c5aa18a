// Demo only: a genuine simulated token arrives on the simulated bus shortly after start, as if
// the user had plugged it in; unless a list of demo steps drives the demo instead.

#include <QCoreApplication>
#include <QTimer>
#include <memory>

#include "bytes.h"
#include "demodriver.h"
#include "simtoken.h"

namespace {

constexpr int kPlugDelayMs = 1500;
// The demo catalogue's BTC applet at an older version than the server's, so the applet page
// shows an installed row with an update.
constexpr const char* kDemoAppletAid = "f07a35c19e8300534252000042544301";
constexpr uint32_t kDemoAppletVersion = 0x01000201;

std::shared_ptr<vorsim::SimToken> demoToken;

void plugDemoToken() {
    if (startDemoDriver()) return;
    QTimer::singleShot(kPlugDelayMs, qApp, [] {
        vorsim::TokenOptions options;
        options.state.applets[*vorsim::fromHex(kDemoAppletAid)] = kDemoAppletVersion;
        demoToken = vorsim::SimToken::plugNew(options);
    });
    // Unplugged while the bus still exists, before static teardown.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { demoToken.reset(); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(plugDemoToken)
