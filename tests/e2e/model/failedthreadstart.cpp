/*
 * Makes the first thread start asked for on a thread fail while a FailedThreadStart lives there:
 * its constructor points a thread-local flag at its member, and startThread sets that flag and
 * throws instead of starting.
 */
#include "failedthreadstart.h"

#include <system_error>
#include <utility>

#include "threadstart.h"

namespace {
// The flag of the FailedThreadStart living on this thread, if any.
thread_local bool* startFailed = nullptr;
}  // namespace

FailedThreadStart::FailedThreadStart() { startFailed = &m_failed; }

FailedThreadStart::~FailedThreadStart() { startFailed = nullptr; }

std::thread startThread(std::function<void()> body) {
    // A null flag means no FailedThreadStart on this thread; a set flag means the one failure is
    // spent, so both start the thread normally.
    if (startFailed != nullptr && !*startFailed) {
        *startFailed = true;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "no thread for this worker");
    }
    return std::thread(std::move(body));
}
