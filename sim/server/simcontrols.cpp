#include "simcontrols.h"

namespace vorsim {

void SimControls::set(SimMethod method, SimMethodControl control) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_controls[static_cast<std::size_t>(method)] = std::move(control);
}

SimMethodControl SimControls::get(SimMethod method) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_controls[static_cast<std::size_t>(method)];
}

void SimControls::reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_controls.fill(SimMethodControl{});
}

}  // namespace vorsim
