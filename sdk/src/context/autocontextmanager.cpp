#include "context/autocontextmanager.h"

namespace vor {

std::shared_ptr<Context> AutoContextManager::getOne(VOR_UINT16 contextID) {
    std::shared_ptr<Context> found;
    bool switched = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = handleMap.find(contextID);
        if (it == handleMap.end()) {
            return nullptr;
        }
        found = it->second;
        switched = lastUsed.owner_before(found) || found.owner_before(lastUsed);
        lastUsed = found;
    }
    // Device traffic, so outside the registry lock. A failed activation shows in the command
    // that follows.
    if (switched && found) {
        found->activeSelf();
    }
    return found;
}

}  // namespace vor
