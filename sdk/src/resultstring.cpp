/*
 * Issues heap copies of result texts to C callers and keeps each pointer in a mutex-guarded set.
 * VOR_FreeMemory deletes only pointers found in that set, and each one only once.
 */
#include "resultstring.h"

#include <cstring>
#include <new>

#include "VOR_SDK.h"

std::set<const char*> g_issuedStrings;
std::mutex g_issuedStringsMutex;

namespace vor {

VOR_RV makeResultString(const std::string& text, char** out) {
    // The zero fill gives the copy its terminator, and *out is null when the allocation fails.
    char* copy = new (std::nothrow) char[text.size() + 1]();
    *out = copy;
    if (copy == nullptr) {
        return VOR_RV_HOST_MEMORY;
    }
    std::memcpy(copy, text.data(), text.size());
    bool inserted = false;
    try {
        std::lock_guard<std::mutex> lock(g_issuedStringsMutex);
        inserted = g_issuedStrings.insert(copy).second;
    } catch (const std::bad_alloc&) {
        delete[] copy;
        *out = nullptr;
        return VOR_RV_HOST_MEMORY;
    }
    return inserted ? VOR_RV_OK : VOR_RV_MEMORY_REGISTERED;
}

}  // namespace vor

extern "C" VOR_RV VOR_FreeMemory(const char* memory) {
    {
        std::lock_guard<std::mutex> lock(g_issuedStringsMutex);
        // A null pointer, an unknown pointer or one already freed gives VOR_RV_UNKNOWN_MEMORY, and
        // nothing is deleted.
        if (memory == nullptr || g_issuedStrings.erase(memory) == 0) {
            return VOR_RV_UNKNOWN_MEMORY;
        }
    }
    delete[] memory;
    return VOR_RV_OK;
}
