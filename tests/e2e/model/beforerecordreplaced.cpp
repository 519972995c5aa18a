/*
 * Puts fdatasync and fsync in front of the C library's: each calls the library's own through
 * RTLD_NEXT, then, when the descriptor names the record's .new file, runs the action a
 * BeforeRecordReplaced set. The action is swapped out under the mutex, so it runs once, on the
 * syncing thread, and ran() reads the flag set after it.
 */
#include "beforerecordreplaced.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>

#include "appletstorestore.h"

namespace {

std::mutex pendingMutex;
std::function<void()> pending;
std::atomic<bool> actionRan{false};

using SyncFunction = int (*)(int);

SyncFunction libraryCall(const char* name) {
    return reinterpret_cast<SyncFunction>(::dlsym(RTLD_NEXT, name));
}

// readlink does not end the path with a null, so the returned size bounds it; the leading slash
// keeps a longer file name with the same ending from matching.
bool isNewRecord(int fd) {
    static const std::string name =
        "/" + QFile::encodeName(kAppletsToRestoreFile).toStdString() + ".new";
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(link.c_str(), target, sizeof target);
    if (size <= 0) return false;
    const std::string path(target, size_t(size));
    return path.size() >= name.size() &&
           path.compare(path.size() - name.size(), name.size(), name) == 0;
}

int thenAct(int fd, int result) {
    if (!isNewRecord(fd)) return result;
    std::function<void()> action;
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        action.swap(pending);
    }
    if (!action) return result;
    // The action may change errno, so the caller still sees the sync's own.
    const int error = errno;
    action();
    actionRan = true;
    errno = error;
    return result;
}

}  // namespace

extern "C" int fdatasync(int fd) {
    static const auto next = libraryCall("fdatasync");
    return thenAct(fd, next(fd));
}

extern "C" int fsync(int fd) {
    static const auto next = libraryCall("fsync");
    return thenAct(fd, next(fd));
}

BeforeRecordReplaced::BeforeRecordReplaced(std::function<void()> action) {
    actionRan = false;
    std::lock_guard<std::mutex> lock(pendingMutex);
    pending = std::move(action);
}

BeforeRecordReplaced::~BeforeRecordReplaced() {
    std::lock_guard<std::mutex> lock(pendingMutex);
    pending = nullptr;
}

bool BeforeRecordReplaced::ran() const { return actionRan; }
