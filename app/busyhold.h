#pragma once
// Holds the controller's busy state for a scope (see CVorKey::holdBusy).

#include "cvorkey.h"

class BusyHold {
public:
    explicit BusyHold(CVorKey& key) : m_key(key) { m_key.holdBusy(); }
    ~BusyHold() { release(); }
    // Gives the hold back early, before the holder ends the busy state.
    void release() {
        if (m_held) m_key.releaseBusy();
        m_held = false;
    }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

private:
    CVorKey& m_key;
    bool m_held = true;
};
