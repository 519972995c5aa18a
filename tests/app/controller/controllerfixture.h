#pragma once
// A controller with one fake card listed and connected, running in a scratch working directory
// (the script files live there).

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "cvorkey.h"
#include "fakecard.h"
#include "signalrecorder.h"

class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file of the working directory byte for byte.
    void writeFile(const std::string& name, const std::string& bytes);
    VOR_UINT16 device() const { return key->currentDevice(); }

    QTemporaryDir dir;
    QString previousDir;
    std::shared_ptr<FakeCard> card;
    std::unique_ptr<CVorKey> key;
    std::unique_ptr<SignalRecorder> rec;
};
