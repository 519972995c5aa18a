#pragma once
// The simulated update server on loopback, spoken to through the generated stub, with simulated
// tokens that compute receipts and execute the scripts it writes.

#include <gtest/gtest.h>
#include <tokencard.h>
#include <vorlanewallet.grpc.pb.h>

#include <memory>
#include <string>
#include <vector>

#include "simupdateserver.h"

inline constexpr const char* kSerial = "VORSBR0000000007";

// A token whose certificate is the maker's for its own key.
vorsim::TokenCard genuineToken(const std::string& serial = kSerial);
// A genuine device certificate copied onto a token with another key.
vorsim::TokenCard clonedToken(const std::string& serial = kSerial);
// A token whose certificate its own key signed.
vorsim::TokenCard selfSignedToken(const std::string& serial = kSerial);

// The receipt the token computes for the server's certificate and key, as hex; empty when the
// token refused a command.
std::string tokenReceipt(vorsim::TokenCard& token, const std::string& serverCert,
                         const std::string& pubKey, vorlanewallet::EnvType env);

// Runs every non-empty line of a script on the token, restarting it where a line asks; returns
// the status words in order.
std::vector<uint16_t> runScript(vorsim::TokenCard& token, const std::string& script);

struct Session {
    std::string sessionId;
    std::string receipt;
    std::string verifyCode;
};

// A request inside the pipe of `session` and `receipt` for the device `serial`.
template <typename Request>
Request pipeRequest(const std::string& session, const std::string& serial,
                    const std::string& receipt) {
    Request request;
    request.set_sessionid(session);
    request.set_devicesn(serial);
    request.set_recipt(receipt);
    return request;
}

template <typename Request>
Request pipeRequest(const Session& s, const std::string& serial = kSerial) {
    return pipeRequest<Request>(s.sessionId, serial, s.receipt);
}

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // getServeCert, the token's receipt, verifyRecipt: the three steps of a pipe.
    Session pipe(vorsim::TokenCard& token, vorlanewallet::EnvType env = vorlanewallet::VM);

    vorsim::SimUpdateServer m_server;
    std::unique_ptr<vorlanewallet::VorlaneWalletServer::Stub> m_stub;
};

// A fresh context with a deadline, so no test can hang on the server.
std::unique_ptr<grpc::ClientContext> context();
