#include "appletsrecord.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// Another program holds the lock only while it reads or writes the small file; one that holds
// it longer has hung, and its record is not ours to wait for.
constexpr std::chrono::seconds kLockWait{5};
constexpr std::chrono::milliseconds kLockRetry{20};

// Held from its making to its end; one in each program, and in each use of the same program.
class RecordLock {
public:
    RecordLock(const QString& path, bool& spent) {
        const QByteArray name = QFile::encodeName(path);
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            // A lock file made already can be locked from a folder that takes no new file.
            m_error = errno;
            m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        }
        if (m_fd >= 0) m_error = take(path, spent);
        if (m_error == EWOULDBLOCK)
            qDebug().noquote() << "appletsToRestore: cannot lock" << path
                               << ": held by another program";
        else if (m_error != 0)
            qDebug().noquote() << "appletsToRestore: cannot lock" << path << ":"
                               << systemReason(m_error);
    }
    ~RecordLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

    // 0 once held; EWOULDBLOCK while another program holds it.
    int error() const { return m_error; }

private:
    // Asks once, then, unless a wait of the operation ran out already, waits bounded; a wait
    // that runs out spends the operation's patience.
    int take(const QString& path, bool& spent) {
        const auto until = std::chrono::steady_clock::now() + kLockWait;
        bool waiting = false;
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) return errno;
            if (!waiting) {
                if (spent) return EWOULDBLOCK;
                waiting = true;
                qDebug().noquote() << "appletsToRestore: waiting for the lock" << path;
            }
            if (std::chrono::steady_clock::now() >= until) {
                spent = true;
                return EWOULDBLOCK;
            }
            std::this_thread::sleep_for(kLockRetry);
        }
        return 0;
    }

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

}  // namespace

AppletsRecord::AppletsRecord(const QString& path)
    : m_path(QFileInfo(path).absoluteFilePath()), m_lockPath(m_path + QStringLiteral(".lock")) {}

AppletsRecord::Use AppletsRecord::use(const Decision* decide, Patience& patience) {
    std::lock_guard<std::mutex> guard(m_mutex);
    const RecordLock lock(m_lockPath, patience.spent);
    RecordReading reading = readAppletsToRestore(
        m_path, lock.error() == 0 ? DamagedRecord::KeepAside : DamagedRecord::Leave);
    Use use;
    use.read = reading.read;
    use.error = reading.error;
    use.file = m_path;
    use.keptAs = reading.keptAs;
    if (reading.read == RecordRead::Unreadable && reading.error == 0 && lock.error() != 0) {
        // A damaged record left for want of the lock.
        use.error = lock.error();
        use.lockedElsewhere = lock.error() == EWOULDBLOCK;
    }
    if (reading.read == RecordRead::Unreadable || decide == nullptr) {
        use.toRestore = std::move(reading.record);
        return use;
    }
    AppletsToRestore changed = reading.record;
    applyChanges(changed, (*decide)(reading.record));
    RecordWriting writing;
    if (changed == reading.record) {
        // Nothing to write; what an earlier rewrite put in place may not have reached the disk.
        writing.error = syncDirectoryOf(m_path);
        if (writing.error != 0) {
            qDebug().noquote() << "appletsToRestore: cannot sync the folder of" << m_path << ":"
                               << systemReason(writing.error);
            writing.write = RecordWrite::Unsynced;
        }
    } else if (lock.error() != 0) {
        qDebug().noquote() << "appletsToRestore: cannot write" << m_path << "unlocked";
        writing = {RecordWrite::Failed, lock.error()};
        use.lockedElsewhere = lock.error() == EWOULDBLOCK;
    } else {
        writing = saveAppletsToRestore(m_path, changed);
    }
    use.write = writing.write;
    if (use.error == 0) use.error = writing.error;
    use.toRestore =
        writing.write == RecordWrite::Failed ? std::move(reading.record) : std::move(changed);
    return use;
}
