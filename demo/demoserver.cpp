#include "demoserver.h"

#include <QCoreApplication>
#include <QFile>

#include "bytes.h"
#include "serveraddressfile.h"
#include "simupdateserver.h"
#include "tokenstate.h"

namespace {

// The server's demo catalogue lists the coin applets; every simulated token also holds the U2F
// applet, which a firmware road erases and must be able to reinstall.
vorsim::SimCatalogue demoCatalogue() {
    vorsim::SimCatalogue catalogue = vorsim::SimCatalogue::demo();
    const vorsim::SimApplet& coin = catalogue.applets.front();
    const std::string icons = coin.iconUrl.substr(0, coin.iconUrl.rfind('/') + 1);
    catalogue.applets.push_back({vorsim::toHex(vorsim::kU2fAid),
                                 "U2F",
                                 coin.hardwareModel,
                                 icons + "u2f.png",
                                 "Two-factor sign-in with security keys",
                                 {{"1.0.21", "1200", "First release", "First release"}}});
    return catalogue;
}

}  // namespace

bool startDemoServer(vorsim::SimUpdateServer& server) {
    server.setCatalogue(demoCatalogue());
    if (!server.start("127.0.0.1", 0)) return false;
    // The demo lies in a directory of its own, so this is never the shipped program's file.
    return vorsim::writeServerAddressFile(
        server, QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
}
