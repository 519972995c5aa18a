/*
 * The constructor arms one pending action under a mutex and raises anyPending. This program's
 * close checks that flag first, so other closes cost one atomic read. Only for a read-only
 * descriptor whose /proc link ends in the record's name does it take the action and clear it, so
 * the action runs once. The action runs after the real close and before close returns, and errno
 * is kept as the real close left it. The destructor disarms an action that never ran.
 */
#include "afterrecordread.h"

#include <dlfcn.h>
#include <fcntl.h>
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
std::atomic<bool> anyPending{false};
std::atomic<bool> actionRan{false};

// Opened for reading, under the record's own name.
bool isRecordRead(int fd) {
    // Built once; the leading slash makes the suffix match a whole name, so a file whose name
    // merely ends in the record's name does not count.
    static const std::string name = "/" + QFile::encodeName(kAppletsToRestoreFile).toStdString();
    const int flags = ::fcntl(fd, F_GETFL);
    // Descriptors opened for writing are skipped, so writes of the record never trigger the
    // action.
    if (flags < 0 || (flags & O_ACCMODE) != O_RDONLY) return false;
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink puts no terminator at the end, so the path is built from the returned size.
    const ssize_t size = ::readlink(link.c_str(), target, sizeof target);
    if (size <= 0) return false;
    const std::string path(target, size_t(size));
    return path.size() >= name.size() &&
           path.compare(path.size() - name.size(), name.size(), name) == 0;
}

}  // namespace

extern "C" int close(int fd) {
    // RTLD_NEXT finds the next close after this one, looked up once; every path through this
    // function ends in it.
    static const auto next = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "close"));
    if (!anyPending || !isRecordRead(fd)) return next(fd);
    std::function<void()> action;
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        // The swap leaves pending empty under the lock, so a second close of the record at the
        // same time finds nothing to run.
        action.swap(pending);
        anyPending = false;
    }
    const int result = next(fd);
    // errno is saved because the action may change it.
    const int error = errno;
    if (action) {
        action();
        // ran becomes true only after the action has returned.
        actionRan = true;
    }
    errno = error;
    return result;
}

AfterRecordRead::AfterRecordRead(std::function<void()> action) {
    // ran is cleared before arming, so it never reports an earlier scope's action.
    actionRan = false;
    std::lock_guard<std::mutex> lock(pendingMutex);
    pending = std::move(action);
    anyPending = true;
}

AfterRecordRead::~AfterRecordRead() {
    std::lock_guard<std::mutex> lock(pendingMutex);
    pending = nullptr;
    anyPending = false;
}

bool AfterRecordRead::ran() const { return actionRan; }
