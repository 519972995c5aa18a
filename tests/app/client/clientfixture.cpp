/*
 * Provides the shared client fixture. Each test gets a started simulated server with request
 * recording on, a client channel to it, and a randomly named temporary working directory that
 * teardown leaves and removes. openPipe runs the handshake a device would (serve certificate, then
 * receipt verification) and clears the request log, so tests see only their own requests.
 * CapturedLog routes Qt messages into one mutex-guarded global list while it exists.
 */
#include "clientfixture.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <identities.h>
#include <receipt.h>

#include <QString>
#include <QtGlobal>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

namespace {

// Shared by the Qt handler and every CapturedLog; Qt may call the handler from any thread, hence
// the mutex.
std::mutex g_logMutex;
std::vector<std::string> g_log;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.push_back(message.toStdString());
}

}  // namespace

// Clearing before installing means a capture never sees lines from an earlier one. The handler is
// process-wide, so one capture is active at a time.
CapturedLog::CapturedLog() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.clear();
    qInstallMessageHandler(captureMessage);
}

// Restores Qt's default handler; the lines stay in g_log until the next capture clears them.
CapturedLog::~CapturedLog() { qInstallMessageHandler(nullptr); }

// Returns a copy taken under the lock, so callers can iterate while the client keeps logging.
std::vector<std::string> CapturedLog::lines() const {
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_log;
}

bool CapturedLog::contains(const std::string& text) const {
    for (const auto& line : lines()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Recording is switched on before start, so even the first request is kept. A failed start ends
// SetUp through ASSERT before the client or the directory exist.
void ClientTest::SetUp() {
    m_server.requests().setRecording(true);
    ASSERT_TRUE(m_server.start());
    m_client = std::make_unique<gRPClient>(
        grpc::CreateChannel(m_server.target(), grpc::InsecureChannelCredentials()));
    m_previousDir = std::filesystem::current_path();
    std::random_device random;
    m_dir = std::filesystem::temp_directory_path() /
            ("vor-client-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(m_dir);
    std::filesystem::current_path(m_dir);
}

// The directory is left before removal. The error-code overload keeps a leftover file from
// throwing out of teardown.
void ClientTest::TearDown() {
    std::filesystem::current_path(m_previousDir);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
    m_server.stop();
}

// Uses EXPECT, not ASSERT, so a failed step still yields a Pipe and the test fails later. Hex the
// server sent that does not parse becomes empty bytes, and a receipt that cannot be computed
// becomes an empty text.
Pipe ClientTest::openPipe(vorlanewallet::EnvType env, const std::string& serial) {
    const auto cert = vorsim::toHex(vorsim::deviceCertificate(serial).encode());
    const ServeCertResult served =
        m_client->getServeCertInfo(serial, cert, vorlanewallet::ServerCertRequest::MANAGE, env);
    EXPECT_EQ(served.code, "000000");
    const auto receipt = vorsim::computeReceipt(
        vorsim::deviceKey(serial), vorsim::fromHex(served.serveCert).value_or(vorsim::Bytes{}),
        vorsim::fromHex(served.pubKey).value_or(vorsim::Bytes{}));
    EXPECT_TRUE(receipt.has_value());
    Pipe pipe{served.sessionID, receipt ? vorsim::toHex(*receipt) : std::string()};
    EXPECT_EQ(m_client->getVerifyReciptInfo(pipe.sessionID, serial, pipe.recipt, env).code,
              "000000");
    m_server.requests().clear();
    return pipe;
}

std::optional<std::string> ClientTest::readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void ClientTest::writeFile(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
}
