#pragma once
// Runs an action, once for a scope, at the moment the program has written and synced a new
// record of applets to restore but has not yet put it in the old one's place: this test
// binary's own fdatasync and fsync stand in front of the C library's, which they call always.

#include <functional>

class BeforeRecordReplaced {
public:
    // On the thread that writes the record, which waits for it.
    explicit BeforeRecordReplaced(std::function<void()> action);
    ~BeforeRecordReplaced();
    BeforeRecordReplaced(const BeforeRecordReplaced&) = delete;
    BeforeRecordReplaced& operator=(const BeforeRecordReplaced&) = delete;

    // The action has run to its end.
    bool ran() const;
};
