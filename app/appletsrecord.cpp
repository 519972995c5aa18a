#include "appletsrecord.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Another program holds the lock only while it reads or writes the small file; one that holds
// it longer has hung, and its record is not ours to wait for.
constexpr std::chrono::seconds kLockWait{5};
constexpr std::chrono::milliseconds kLockRetry{20};

// Waits, bounded, for the lock; the error number of a failure, 0 once held.
int lockExclusive(int fd) {
    const auto until = std::chrono::steady_clock::now() + kLockWait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) return errno;
        std::this_thread::sleep_for(kLockRetry);
    }
    return 0;
}

// Held from its making to its end; one in each program, and in each use of the same program.
class RecordLock {
public:
    explicit RecordLock(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0) m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        m_error = m_fd < 0 ? errno : lockExclusive(m_fd);
        if (m_error != 0) {
            qDebug().noquote() << "appletsToRestore: cannot lock" << path << ":"
                               << QString::fromLocal8Bit(std::strerror(m_error));
        }
    }
    ~RecordLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

    bool held() const { return m_error == 0; }

private:
    int m_fd = -1;
    int m_error = 0;
};

void applyChanges(AppletsToRestore& record, const AppletsRecord::Changes& changes) {
    for (const auto& device : changes) {
        AppletsOfDevice& applets = record[device.first];
        for (const auto& applet : device.second) {
            if (applet.second)
                applets[applet.first] = *applet.second;
            else
                applets.erase(applet.first);
        }
        if (applets.empty()) record.erase(device.first);
    }
}

void merge(AppletsRecord::Changes& into, const AppletsRecord::Changes& later) {
    for (const auto& device : later)
        for (const auto& applet : device.second) into[device.first][applet.first] = applet.second;
}

}  // namespace

AppletsRecord::AppletsRecord(const QString& path)
    : m_path(QFileInfo(path).absoluteFilePath()), m_lockPath(m_path + QStringLiteral(".lock")) {}

AppletsRecord::Use AppletsRecord::change(const Decision& decide, bool owedOnFailure) {
    std::lock_guard<std::mutex> guard(m_mutex);
    const RecordLock lock(m_lockPath);
    Use use;
    use.file = loadAppletsToRestore(m_path, &use.read);
    use.lasting = !m_syncOwed;
    if (use.read == RecordRead::Unreadable) return use;
    use.toRestore = use.file;
    applyChanges(use.toRestore, m_owed);
    const AppletsToRestore owedOnly = use.toRestore;
    const Changes changes = decide ? decide(use.toRestore) : Changes();
    applyChanges(use.toRestore, changes);
    if (!decide || (use.toRestore == use.file && !m_syncOwed)) return use;
    if (lock.held()) {
        use.write = saveAppletsToRestore(m_path, use.toRestore);
    } else {
        qDebug().noquote() << "appletsToRestore: cannot write" << m_path << "unlocked";
        use.write = RecordWrite::Failed;
    }
    if (use.write == RecordWrite::Failed) {
        if (owedOnFailure)
            merge(m_owed, changes);
        else
            use.toRestore = owedOnly;
    } else {
        m_owed.clear();
        use.file = use.toRestore;
        m_syncOwed = use.write == RecordWrite::Unsynced;
    }
    use.lasting = !m_syncOwed;
    return use;
}
