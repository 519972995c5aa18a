#pragma once
// The lock beside the record, as another program asks for it: in a child process, which does
// nothing after its fork but open, lock, tell its parent and wait, as a child of a process with
// threads may.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <ostream>

enum class LockKind { Exclusive, Shared };

inline void PrintTo(LockKind kind, std::ostream* os) {
    *os << (kind == LockKind::Exclusive ? "exclusive" : "shared");
}

class LockInAnotherProcess {
public:
    // Takes the lock without waiting and holds it until the scope ends; held() tells.
    LockInAnotherProcess(const QString& path, LockKind kind) {
        int told[2];
        if (::pipe2(told, O_CLOEXEC) != 0) return;
        if (::pipe2(m_release, O_CLOEXEC) != 0) {
            closeBoth(told);
            return;
        }
        const QByteArray name = QFile::encodeName(path);
        m_child = ::fork();
        if (m_child == 0) {
            ::close(told[0]);
            ::close(m_release[1]);
            const char taken = tryLock(name.constData(), kind) ? 1 : 0;
            if (::write(told[1], &taken, 1) != 1 || !taken) ::_exit(0);
            // Until the parent closes its end.
            char none;
            while (::read(m_release[0], &none, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(told[1]);
        ::close(m_release[0]);
        m_release[0] = -1;
        char taken = 0;
        m_held = m_child > 0 && ::read(told[0], &taken, 1) == 1 && taken == 1;
        ::close(told[0]);
    }
    ~LockInAnotherProcess() {
        if (m_release[1] >= 0) ::close(m_release[1]);
        if (m_child > 0) ::waitpid(m_child, nullptr, 0);
    }
    LockInAnotherProcess(const LockInAnotherProcess&) = delete;
    LockInAnotherProcess& operator=(const LockInAnotherProcess&) = delete;

    bool held() const { return m_held; }

    // Whether another process could take the lock now, without waiting.
    static bool canTake(const QString& path, LockKind kind) {
        const QByteArray name = QFile::encodeName(path);
        const pid_t child = ::fork();
        if (child == 0) ::_exit(tryLock(name.constData(), kind) ? 0 : 1);
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

private:
    static bool tryLock(const char* name, LockKind kind) {
        const int fd = ::open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        return fd >= 0 &&
               ::flock(fd, (kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
    }
    static void closeBoth(int (&ends)[2]) {
        ::close(ends[0]);
        ::close(ends[1]);
    }

    pid_t m_child = -1;
    int m_release[2] = {-1, -1};
    bool m_held = false;
};
