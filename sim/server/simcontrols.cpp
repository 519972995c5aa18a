/*
 * Keeps one control per method in arrays indexed by the enum, all under one mutex. forCall is the
 * lookup used for each incoming call.
 */
#include "simcontrols.h"

namespace vorsim {

void SimControls::set(SimMethod method, SimMethodControl control) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_controls[static_cast<std::size_t>(method)] = std::move(control);
    // Resetting the counter makes passFirst count from this set().
    m_calls[static_cast<std::size_t>(method)] = 0;
}

SimMethodControl SimControls::get(SimMethod method) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_controls[static_cast<std::size_t>(method)];
}

SimMethodControl SimControls::forCall(SimMethod method) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto i = static_cast<std::size_t>(method);
    // With passFirst 2, the first two calls get a default control and the third and later calls
    // get the one set. The counter grows on every call.
    if (m_calls[i]++ < m_controls[i].passFirst) return SimMethodControl{};
    return m_controls[i];
}

void SimControls::reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_controls.fill(SimMethodControl{});
    m_calls.fill(0);
}

}  // namespace vorsim
