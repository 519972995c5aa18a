// vorlane-sim-server: the simulated update server on its own, for the demo and for trying the
// program by hand. Prints the port it listens on, then serves until SIGINT or SIGTERM.

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "simupdateserver.h"

namespace {

int usage(const char* program) {
    std::cerr << "usage: " << program << " [--address ADDR] [--port N] [--catalogue FILE]\n"
              << "  ADDR defaults to 127.0.0.1; port 0 (the default) picks a free port.\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string address = "127.0.0.1";
    int port = 0;
    std::string cataloguePath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            return usage(argv[0]);
        }
        const std::string value = argv[++i];
        if (arg == "--address") {
            address = value;
        } else if (arg == "--port") {
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n < 0 || n > 65535) {
                return usage(argv[0]);
            }
            port = static_cast<int>(n);
        } else if (arg == "--catalogue") {
            cataloguePath = value;
        } else {
            return usage(argv[0]);
        }
    }

    vorsim::SimCatalogue catalogue = vorsim::SimCatalogue::demo();
    if (!cataloguePath.empty()) {
        try {
            catalogue = vorsim::SimCatalogue::load(cataloguePath);
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
            return 1;
        }
    }

    // Blocked before gRPC starts its threads, so only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    vorsim::SimUpdateServer server(std::move(catalogue));
    if (!server.start(address, port)) {
        std::cerr << "cannot listen on " << address << ":" << port << "\n";
        return 1;
    }
    std::cout << server.port() << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
