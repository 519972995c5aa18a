#pragma once
// Runs an action, once for a scope, the moment the program closes the record of applets to
// restore after reading it, before it does anything with what it read: this test binary's own
// close stands in front of the C library's, which it calls always.

#include <functional>

class AfterRecordRead {
public:
    // On the thread that read the record, which waits for it.
    explicit AfterRecordRead(std::function<void()> action);
    ~AfterRecordRead();
    AfterRecordRead(const AfterRecordRead&) = delete;
    AfterRecordRead& operator=(const AfterRecordRead&) = delete;

    // The action has run to its end.
    bool ran() const;
};
