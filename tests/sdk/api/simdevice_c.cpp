/*
 * Gives the C test one simulated device it can reach from C. simdevice_plug creates a fresh
 * scripted responder and registers it on the shared bus, simdevice_answer queues hex replies,
 * simdevice_commands counts what arrived, and simdevice_unplug removes the device. Plug must come
 * first, since the other calls use the responder that plug creates.
 */
#include "simdevice_c.h"

#include <memory>

#include "scriptedresponder.h"
#include "simbus.h"
#include "uchar_vector.h"

namespace {

std::shared_ptr<vorsim::ScriptedResponder> g_responder;
int g_usbId = 0;

}  // namespace

extern "C" void simdevice_plug(void) {
    g_responder = std::make_shared<vorsim::ScriptedResponder>();
    g_usbId = vorsim::Bus::instance().plug(0x3F7C, 0x0891, {"sim-hid/c-test"}, g_responder);
}

extern "C" void simdevice_answer(const char* hex) {
    g_responder->push(bitcoin::util::uchar_vector(std::string(hex)));
}

extern "C" int simdevice_commands(void) { return static_cast<int>(g_responder->commands().size()); }

extern "C" void simdevice_unplug(void) {
    vorsim::Bus::instance().unplug(g_usbId);
    g_responder.reset();
}
