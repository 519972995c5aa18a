/*
 * Each test starts from a reset simulated bus, in a scratch working directory, with one fake card
 * plugged, listed and connected and a recorder on the controller; teardown resets the bus and
 * restores the previous directory.
 */
#include "controllerfixture.h"

#include <fstream>

void ControllerFixture::SetUp() {
    vorsim::Bus::instance().reset();
    ASSERT_TRUE(dir.isValid());
    previousDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    card = FakeCard::plugNew("sim:fake-card");
    key = std::make_unique<CVorKey>();
    key->ListDevices();
    ASSERT_NE(key->currentDevice(), CVorKey::kEmptySlot);
    key->connectDevice();
    // Commands sent while connecting are dropped, so a test's planned index 0 is its own first
    // command.
    card->clearReceived();
    rec = std::make_unique<SignalRecorder>(*key);
}

void ControllerFixture::TearDown() {
    key.reset();
    rec.reset();
    vorsim::Bus::instance().reset();
    QDir::setCurrent(previousDir);
}

void ControllerFixture::writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}
