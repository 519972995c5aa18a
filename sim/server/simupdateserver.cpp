/*
 * Runs SimUpdateService on a grpc++ server bound to one local port, and the same object can start
 * and stop more than once. start turns delays back on, builds the server and records the port the
 * builder actually bound. stop cancels delays first so pending calls return, then shuts down under
 * a hang guard.
 */
#include "simupdateserver.h"

#include <grpc/grpc.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include <chrono>

#include "hangguard.h"
#include "simupdateservice.h"

namespace vorsim {

namespace {
constexpr auto kGracePeriod = std::chrono::seconds(2);
constexpr auto kStopBound = std::chrono::seconds(30);
}  // namespace

// The service keeps references to m_controls and m_requests, which are declared before m_service
// and so already exist when it is built.
SimUpdateServer::SimUpdateServer(SimCatalogue catalogue)
    : m_service(std::make_unique<SimUpdateService>(std::move(catalogue), m_controls, m_requests)) {}

SimUpdateServer::~SimUpdateServer() { stop(); }

bool SimUpdateServer::start(const std::string& address, int port) {
    if (m_server) {
        return false;
    }
    m_service->cancelDelays(false);
    int selected = 0;
    grpc::ServerBuilder builder;
    // A port another server holds must be refused, not shared.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    builder.AddListeningPort(address + ":" + std::to_string(port),
                             grpc::InsecureServerCredentials(), &selected);
    builder.RegisterService(m_service.get());
    m_server = builder.BuildAndStart();
    // When the port cannot be bound, selected stays 0 even if the builder returned a server, so
    // both cases are refused.
    if (!m_server || selected == 0) {
        m_server.reset();
        return false;
    }
    m_address = address;
    m_port = selected;
    return true;
}

void SimUpdateServer::stop() {
    if (!m_server) {
        return;
    }
    // Ending every delay first lets delayed calls return at once instead of running into the grace
    // period.
    m_service->cancelDelays(true);
    // Calls still running after the grace period are cancelled; a call that ignores that
    // would hold the shutdown for ever.
    HangGuard guard("simulated update server stop", kStopBound);
    m_server->Shutdown(std::chrono::system_clock::now() + kGracePeriod);
    m_server->Wait();
    m_server.reset();
}

std::string SimUpdateServer::target() const { return m_address + ":" + std::to_string(m_port); }

const SimSessions& SimUpdateServer::sessions() const { return m_service->sessions(); }

void SimUpdateServer::setCatalogue(SimCatalogue catalogue) {
    m_service->setCatalogue(std::move(catalogue));
}

SimCatalogue SimUpdateServer::catalogue() const { return m_service->catalogue(); }

}  // namespace vorsim
