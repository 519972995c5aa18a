#include "failingsync.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> failFileData{false};
std::atomic<bool> failDirectory{false};

using SyncFunction = int (*)(int);

SyncFunction libraryCall(const char* name) {
    return reinterpret_cast<SyncFunction>(::dlsym(RTLD_NEXT, name));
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
    static const SyncFunction next = libraryCall("fdatasync");
    return failFileData ? fail() : next(fd);
}

extern "C" int fsync(int fd) {
    static const SyncFunction next = libraryCall("fsync");
    return failDirectory && isDirectory(fd) ? fail() : next(fd);
}

FailingSync::FailingSync(SyncCall call) {
    (call == SyncCall::FileData ? failFileData : failDirectory) = true;
}

FailingSync::~FailingSync() {
    failFileData = false;
    failDirectory = false;
}
