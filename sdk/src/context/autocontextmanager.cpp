#include "context/autocontextmanager.h"

namespace vor {

std::shared_ptr<Context> AutoContextManager::find(VOR_UINT16 contextID) const {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = handleMap.find(contextID);
    return it == handleMap.end() ? nullptr : it->second;
}

std::shared_ptr<Context> AutoContextManager::getOne(VOR_UINT16 contextID) {
    std::shared_ptr<Context> found;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = handleMap.find(contextID);
        if (it == handleMap.end()) {
            return nullptr;
        }
        found = it->second;
        if (!lastUsed.owner_before(found) && !found.owner_before(lastUsed)) {
            return found;
        }
    }
    // Whatever the activation sends may change the selected applet, so the mark goes first and
    // comes back only with a whole activation. Device traffic, so outside the registry lock; a
    // failed activation shows in the command that follows.
    clearLast();
    if (found->activeSelf() != VOR_RV_OK) {
        return found;
    }
    std::lock_guard<std::mutex> lock(mutex);
    lastUsed = found;
    return found;
}

}  // namespace vor
