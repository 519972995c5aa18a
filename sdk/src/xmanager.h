#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "VOR_Types.h"

// Maps 16-bit handles to the objects the flat interface hands out. Every operation is guarded;
// objects are shared, so one that leaves the registry lives on while a caller still uses it.
// Handles run 1 to 0xFFFE and then wrap, skipping handles still in use: 0 and 0xFFFF are never
// issued (callers use 0xFFFF as their empty-slot marker).
template <class T>
class xManager {
public:
    explicit xManager(VOR_UINT16 firstCounter = 0) : handleCounter(firstCounter) {}

    // The handle now designating object, or 0 when every handle is in use (object not taken).
    VOR_UINT16 addOne(std::shared_ptr<T> object) {
        std::lock_guard<std::mutex> lock(mutex);
        for (unsigned tries = 0; tries < kLastHandle; ++tries) {
            handleCounter = handleCounter >= kLastHandle ? 1 : handleCounter + 1;
            if (handleMap.find(handleCounter) == handleMap.end()) {
                handleMap.emplace(handleCounter, std::move(object));
                return handleCounter;
            }
        }
        return 0;
    }

    // Null for an unregistered handle, which leaves the last-used mark alone.
    std::shared_ptr<T> getOne(VOR_UINT16 handle) {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = handleMap.find(handle);
        if (it == handleMap.end()) {
            return nullptr;
        }
        lastUsed = it->second;
        return it->second;
    }

    void clearOne(VOR_UINT16 handle) {
        std::shared_ptr<T> leaving;
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = handleMap.find(handle);
            if (it == handleMap.end()) {
                return;
            }
            leaving = std::move(it->second);
            handleMap.erase(it);
        }
        // The object may be destroyed here, outside the lock: its destructor can do device I/O.
    }

    std::vector<VOR_UINT16> getHandleList() const {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<VOR_UINT16> handles;
        handles.reserve(handleMap.size());
        for (const auto& entry : handleMap) {
            handles.push_back(entry.first);
        }
        return handles;
    }

    void clearLast() {
        std::lock_guard<std::mutex> lock(mutex);
        lastUsed.reset();
    }

protected:
    static constexpr VOR_UINT16 kLastHandle = 0xFFFE;

    mutable std::mutex mutex;
    std::map<VOR_UINT16, std::shared_ptr<T>> handleMap;
    // A weak reference: compared by identity only, so a destroyed object is never mistaken
    // for a new one that happens to reuse its address.
    std::weak_ptr<T> lastUsed;
    VOR_UINT16 handleCounter;
};
