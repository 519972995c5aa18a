#pragma once
// Makes a sync call, or a removal, fail for a scope, as on a disk that cannot write its cache
// back: this test binary's own fdatasync, fsync and unlink stand in front of the C library's,
// which they call otherwise.

enum class SyncCall {
    FileData,   // fdatasync of any file
    Directory,  // fsync of a directory
    Removal,    // unlink of any file
};

class FailingSync {
public:
    explicit FailingSync(SyncCall call);
    ~FailingSync();
    FailingSync(const FailingSync&) = delete;
    FailingSync& operator=(const FailingSync&) = delete;
};
