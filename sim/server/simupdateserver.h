#pragma once
// The simulated update server: a real grpc++ server of the update service on a local address.

#include <memory>
#include <string>

#include "simcatalogue.h"
#include "simcontrols.h"
#include "simrequestlog.h"
#include "simsessions.h"

namespace grpc {
class Server;
}

namespace vorsim {

class SimUpdateService;

class SimUpdateServer {
public:
    explicit SimUpdateServer(SimCatalogue catalogue = SimCatalogue::demo());
    ~SimUpdateServer();
    SimUpdateServer(const SimUpdateServer&) = delete;
    SimUpdateServer& operator=(const SimUpdateServer&) = delete;

    // Listens on address:port on a plain-text channel; port 0 picks a free port. False when it
    // cannot listen there (or is already running).
    bool start(const std::string& address = "127.0.0.1", int port = 0);
    // Ends pending calls and stops listening; idempotent.
    void stop();
    int port() const { return m_port; }
    // "address:port", as a client's channel takes it.
    std::string target() const;

    SimControls& controls() { return m_controls; }
    // Kept only once a test turns its recording on.
    SimRequestLog& requests() { return m_requests; }
    const SimSessions& sessions() const;
    void setCatalogue(SimCatalogue catalogue);
    SimCatalogue catalogue() const;

private:
    SimControls m_controls;
    SimRequestLog m_requests;
    std::unique_ptr<SimUpdateService> m_service;
    std::unique_ptr<grpc::Server> m_server;
    std::string m_address;
    int m_port = 0;
};

}  // namespace vorsim
