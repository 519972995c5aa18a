#pragma once

#include <memory>

#include "context/context.h"
#include "singleton.h"
#include "xmanager.h"

namespace vor {

// The coin contexts. A lookup of a context other than the one used last activates it on the
// device first, since another context or a device query may have selected another applet.
class AutoContextManager : public xManager<Context> {
public:
    using xManager<Context>::xManager;

    std::shared_ptr<Context> getOne(VOR_UINT16 contextID);
};

inline AutoContextManager* contextRegistry() {
    return Singleton<AutoContextManager>::GetInstance();
}

}  // namespace vor
