// Demo only: a genuine simulated token arrives on the simulated bus shortly after start, as if
// the user had plugged it in; unless a list of demo steps drives the demo instead.

#include <QCoreApplication>
#include <QTimer>
#include <memory>

#include "demodriver.h"
#include "simtoken.h"

namespace {

constexpr int kPlugDelayMs = 1500;

std::shared_ptr<vorsim::SimToken> demoToken;

void plugDemoToken() {
    if (startDemoDriver()) return;
    QTimer::singleShot(kPlugDelayMs, qApp, [] { demoToken = vorsim::SimToken::plugNew(); });
    // Unplugged while the bus still exists, before static teardown.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { demoToken.reset(); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(plugDemoToken)
