/*
 * Each test gets a fresh simulated bus, a temporary working directory, a simulated update server
 * on loopback with a gRPC client to it, and a controller watched by a signal recorder.
 * plugAndWatch puts a token on the bus and connects only once the watch reports it. openPipe then
 * runs the certificate exchange with the server. TearDown releases the controller first and the
 * server last, then restores the previous directory.
 */
#include "e2efixture.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

// kPresent is the entry plugAndWatch waits for before it connects; kGone is the matching report of
// a departure.
const std::string kPresent = ev("changeIsInsert", true, false);
const std::string kGone = ev("changeIsInsert", false, false);

void E2EFixture::SetUp() {
    // The bus is process-wide, so it is reset to keep anything an earlier test left on it out of
    // this one.
    vorsim::Bus::instance().reset();
    ASSERT_TRUE(dir.isValid());
    previousDir = QDir::currentPath();
    // Files the code reads or writes under relative names, such as the server's scripts, land in
    // the temporary directory; TearDown switches back.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    server = std::make_unique<vorsim::SimUpdateServer>();
    ASSERT_TRUE(server->start());
    client = std::make_unique<gRPClient>(
        grpc::CreateChannel(server->target(), grpc::InsecureChannelCredentials()));
    key = std::make_unique<CVorKey>();
    rec = std::make_unique<SignalRecorder>(*key);
}

void E2EFixture::TearDown() {
    key.reset();
    rec.reset();
    token.reset();
    vorsim::Bus::instance().reset();
    client.reset();
    // The server may be null when an ASSERT in SetUp returned before it was made, as TearDown runs
    // all the same.
    if (server) server->stop();
    server.reset();
    QDir::setCurrent(previousDir);
}

void E2EFixture::plugAndWatch(vorsim::TokenOptions options) {
    // The token is on the bus before the watch starts, and the device is connected only after
    // kPresent; if the wait fails, the ASSERT returns without connecting.
    token = vorsim::SimToken::plugNew(options);
    key->monitorThread();
    ASSERT_TRUE(rec->waitForEntry(kPresent));
    key->connectDevice();
}

// In BOOTLOADER the bootloader serial and certificate are used, otherwise the device-info serial
// and device certificate. If the server refuses the certificate, only serial is filled, so
// verifyCode stays empty and still differs from kServerCodeSuccess.
E2EFixture::Pipe E2EFixture::openPipe(vorlanewallet::EnvType env) {
    Pipe pipe;
    const bool boot = env == vorlanewallet::BOOTLOADER;
    pipe.serial = boot ? key->GetBootLoaderSN() : key->GetDeviceInfo().serialNumber;
    const std::string cert = boot ? key->GetBootLoaderDeviceCert() : key->GetDeviceCert();
    ServeCertResult serve = client->getServeCertInfo(
        pipe.serial, cert, vorlanewallet::ServerCertRequest_RequestType_VERIFY, env);
    if (serve.code != kServerCodeSuccess) return pipe;
    pipe.sessionID = serve.sessionID;
    // The token computes the receipt from the server's certificate and key for this environment.
    pipe.receipt = key->GetRecipt(serve.serveCert, serve.pubKey, env);
    pipe.verifyCode =
        client->getVerifyReciptInfo(pipe.sessionID, pipe.serial, pipe.receipt, env).code;
    return pipe;
}
