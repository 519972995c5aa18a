/*
 * Replaces fdatasync, fsync and unlink for the whole test binary. Definitions in the executable
 * take precedence over the C library's, and each one forwards to the next definition that
 * dlsym(RTLD_NEXT) finds. A FailingSync object sets one of three atomic flags while it lives, and
 * while a flag is set the matching call fails with EIO. The destructor clears all three flags, so
 * when any FailingSync ends, every injected failure ends with it.
 */
#include "failingsync.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// These are atomic so that a flag set on the test's thread is seen by calls made on any other
// thread.
std::atomic<bool> failFileData{false};
std::atomic<bool> failDirectory{false};
std::atomic<bool> failRemoval{false};

using SyncFunction = int (*)(int);
using RemoveFunction = int (*)(const char*);

template <typename Function>
Function libraryCall(const char* name) {
    // RTLD_NEXT finds the next definition after this one in the lookup order, which is the C
    // library's, so the overrides can still do the real work.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int fail() {
    errno = EIO;
    return -1;
}

bool isDirectory(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

extern "C" int fdatasync(int fd) {
    // The lookup sits in a function-local static, so it runs once, on the first call.
    static const auto next = libraryCall<SyncFunction>("fdatasync");
    return failFileData ? fail() : next(fd);
}

extern "C" int fsync(int fd) {
    static const auto next = libraryCall<SyncFunction>("fsync");
    // Only directories are made to fail; fsync of a regular file always goes through. If fstat
    // fails, the descriptor counts as not a directory.
    return failDirectory && isDirectory(fd) ? fail() : next(fd);
}

extern "C" int unlink(const char* path) noexcept {
    static const auto next = libraryCall<RemoveFunction>("unlink");
    return failRemoval ? fail() : next(path);
}

FailingSync::FailingSync(SyncCall call) {
    switch (call) {
        case SyncCall::FileData:
            failFileData = true;
            break;
        case SyncCall::Directory:
            failDirectory = true;
            break;
        case SyncCall::Removal:
            failRemoval = true;
            break;
    }
}

// Clears every flag, not only the one this object set.
FailingSync::~FailingSync() {
    failFileData = false;
    failDirectory = false;
    failRemoval = false;
}
