/*
 * Builds simulated tokens with genuine, cloned or self-signed identities, and drives a token
 * through the two commands that yield a receipt. It runs script text on a token line by line and
 * supplies ServerTest's setup and pipe helper. SetUp starts the in-process server with request
 * recording on and connects a stub over loopback. pipe() then calls getServeCert, lets
 * tokenReceipt compute the token's answer to the server's certificate and key, and hands that to
 * verifyRecipt. The returned Session carries the session id and receipt that pipeRequest copies
 * into every later script request. Each call uses context(), so none can wait past 30 seconds.
 */
#include "serverfixture.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <identities.h>
#include <receipt.h>

#include <sstream>

using namespace vorlanewallet;

namespace {

// Only the serial is set; every other state field keeps its default, so each token starts blank.
vorsim::TokenState stateOf(const std::string& serial) {
    vorsim::TokenState state;
    state.serial = serial;
    return state;
}

// The last two bytes form the status word high byte first, so an answer ending in 90 00 gives
// 0x9000. Fewer than two bytes give 0, which never passes a 0x9000 check.
uint16_t statusOf(const vorsim::Bytes& answer) {
    return answer.size() < 2
               ? 0
               : static_cast<uint16_t>(answer[answer.size() - 2] << 8 | answer.back());
}

}  // namespace

vorsim::TokenCard genuineToken(const std::string& serial) {
    return vorsim::TokenCard(stateOf(serial), vorsim::deviceKey(serial),
                             vorsim::deviceCertificate(serial));
}

vorsim::TokenCard clonedToken(const std::string& serial) {
    // The certificate is a genuine one, but the key is not the one it names, so the token answers
    // with a key that does not match its certificate.
    return vorsim::TokenCard(stateOf(serial), vorsim::EcKey::fromSeed("a clone's own key"),
                             vorsim::deviceCertificate(serial));
}

vorsim::TokenCard selfSignedToken(const std::string& serial) {
    // The certificate names this key and is signed by the same key rather than by the maker.
    vorsim::EcKey key = vorsim::EcKey::fromSeed("a self-signed key");
    auto cert =
        vorsim::issueCertificate(serial, vorsim::CertificateRole::Device, key.publicPoint(), key);
    return vorsim::TokenCard(stateOf(serial), key, cert);
}

// Two commands in order: the perform-security-operation command loads the server certificate, with
// P2 picking bootloader or normal, then mutual authenticate sends the server's public key. Bad hex
// becomes empty data, so the token decides whether to refuse, and any refusal gives an empty
// receipt.
std::string tokenReceipt(vorsim::TokenCard& token, const std::string& serverCert,
                         const std::string& pubKey, EnvType env) {
    namespace r = vorsim::receiptapdu;
    vorsim::CommandApdu pso;
    pso.cla = r::kCla;
    pso.ins = r::kInsPerformSecurityOperation;
    pso.p1 = r::kP1;
    pso.p2 = env == BOOTLOADER ? r::kP2CertificateBootloader : r::kP2CertificateNormal;
    pso.data = vorsim::fromHex(serverCert).value_or(vorsim::Bytes{});
    if (statusOf(token.process(pso.encode()).bytes) != 0x9000) {
        return {};
    }
    vorsim::CommandApdu ma;
    ma.cla = r::kCla;
    ma.ins = r::kInsMutualAuthenticate;
    ma.p1 = r::kP1;
    ma.p2 = r::kP2MutualAuthenticate;
    ma.data = r::mutualAuthenticateData(vorsim::fromHex(pubKey).value_or(vorsim::Bytes{}));
    const vorsim::Bytes answer = token.process(ma.encode()).bytes;
    // The answer needs 16 receipt bytes plus the 2-byte status word, so anything under 18 bytes
    // gives no receipt.
    if (statusOf(answer) != 0x9000 || answer.size() < 18) {
        return {};
    }
    // As the controller cuts it: the 16 bytes before the status word.
    return vorsim::toHex(vorsim::Bytes(answer.end() - 18, answer.end() - 2));
}

std::vector<uint16_t> runScript(vorsim::TokenCard& token, const std::string& script) {
    std::vector<uint16_t> statuses;
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) {
            continue;
        }
        const auto command = vorsim::fromHex(line);
        if (!command) {
            // A line that is not hex still gets a status, 0, so indices stay aligned with script
            // lines and fail any 0x9000 check.
            statuses.push_back(0);
            continue;
        }
        const auto answer = token.process(*command);
        statuses.push_back(statusOf(answer.bytes));
        // The restart is applied before the next line, so the lines that follow run in the new
        // mode.
        if (answer.restartInto) {
            token.restart(*answer.restartInto);
        }
    }
    return statuses;
}

std::unique_ptr<grpc::ClientContext> context() {
    auto c = std::make_unique<grpc::ClientContext>();
    c->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
    return c;
}

void ServerTest::SetUp() {
    // Recording is switched on before start so that no request made through the stub goes
    // unrecorded.
    m_server.requests().setRecording(true);
    ASSERT_TRUE(m_server.start());
    m_stub = VorlaneWalletServer::NewStub(
        grpc::CreateChannel(m_server.target(), grpc::InsecureChannelCredentials()));
}

void ServerTest::TearDown() { m_server.stop(); }

// The device certificate is sent wrapped as a certificate store record. Failures are EXPECTs, so
// the helper always returns and the caller asserts on verifyCode.
Session ServerTest::pipe(vorsim::TokenCard& token, EnvType env) {
    ServerCertRequest certRequest;
    certRequest.set_devicesn(token.state().serial);
    certRequest.set_devicecert(
        vorsim::toHex(vorsim::certificateStoreRecord(token.certificate().encode())));
    certRequest.set_type(ServerCertRequest::VERIFY);
    certRequest.set_envtype(env);
    ServerCertResponse cert;
    EXPECT_TRUE(m_stub->getServeCert(context().get(), certRequest, &cert).ok());
    EXPECT_EQ(cert.code(), "000000");

    // An empty receipt from a refusing token is still sent, so verifyCode shows the server's
    // verdict on it.
    Session s{cert.sessionid(), tokenReceipt(token, cert.servecert(), cert.pubkey(), env), ""};
    VerifyReciptRequest verifyRequest;
    verifyRequest.set_sessionid(s.sessionId);
    verifyRequest.set_recipt(s.receipt);
    verifyRequest.set_envtype(env);
    verifyRequest.set_devicesn(token.state().serial);
    VerifyReciptResponse verified;
    EXPECT_TRUE(m_stub->verifyRecipt(context().get(), verifyRequest, &verified).ok());
    s.verifyCode = verified.code();
    return s;
}
