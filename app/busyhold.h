#pragma once
// Holds the controller's busy state for a scope (see CVorKey::holdBusy).

#include "cvorkey.h"

class BusyHold {
public:
    explicit BusyHold(CVorKey& key) : m_key(key) { m_key.holdBusy(); }
    ~BusyHold() { m_key.releaseBusy(); }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

private:
    CVorKey& m_key;
};
