#pragma once

#include <new>

#include "VOR_Types.h"

namespace vor {

// Runs the body of an exported function so that no exception crosses the C boundary.
template <class Body>
VOR_RV guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return VOR_RV_HOST_MEMORY;
    } catch (...) {
        return VOR_RV_ERROR;
    }
}

template <class Body>
VOR_BOOL guardedBool(Body&& body) noexcept {
    try {
        return body() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

}  // namespace vor
