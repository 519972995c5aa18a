#pragma once
// The demo's simulated update server, in the demo's own process.

namespace vorsim {
class SimUpdateServer;
}

// Starts `server` on loopback with the demo's catalogue, which offers every applet a demo token
// holds, and names it in "ip_config.info" beside the demo program, where the model reads it when
// it is constructed. False when either fails.
bool startDemoServer(vorsim::SimUpdateServer& server);
