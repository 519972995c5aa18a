#pragma once
// The controller through the real library and transport against a simulated token on the
// simulated bus, with the simulated update server on loopback, watched by the hot-plug thread.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "cvorkey.h"
#include "grpclient.h"
#include "signalrecorder.h"
#include "simtoken.h"
#include "simupdateserver.h"

class E2EFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Plugs the token, starts watching and connects once it is reported.
    void plugAndWatch(vorsim::TokenOptions options = {});
    // A secure pipe as the model opens it; the session and receipt, or empty on failure.
    struct Pipe {
        std::string sessionID;
        std::string receipt;
        std::string serial;
        std::string verifyCode;
    };
    Pipe openPipe(vorlanewallet::EnvType env);

    QTemporaryDir dir;
    QString previousDir;
    std::unique_ptr<vorsim::SimUpdateServer> server;
    std::unique_ptr<gRPClient> client;
    std::shared_ptr<vorsim::SimToken> token;
    std::unique_ptr<CVorKey> key;
    std::unique_ptr<SignalRecorder> rec;
};

extern const std::string kPresent;
extern const std::string kGone;
