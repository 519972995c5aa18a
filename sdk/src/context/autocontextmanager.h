#pragma once

#include <memory>

#include "context/context.h"
#include "singleton.h"
#include "xmanager.h"

namespace vor {

// The coin contexts. The mark names the context whose applet and settings the device holds, or
// none; a lookup of any other context activates it first. Whatever selects an applet empties
// the mark while holding the device. The mark is a weak reference, so a cleared context can
// never carry it on.
class AutoContextManager : public xManager<Context> {
public:
    using xManager<Context>::xManager;

    // Null for an unregistered handle, which leaves the mark alone. A context whose activation
    // fails stays unmarked, so its next lookup activates it again.
    std::shared_ptr<Context> getOne(VOR_UINT16 contextID);
    // The context without activating it.
    std::shared_ptr<Context> find(VOR_UINT16 contextID) const;
};

inline AutoContextManager* contextRegistry() {
    return Singleton<AutoContextManager>::GetInstance();
}

}  // namespace vor
