#pragma once
// A folder that refuses every write once a test says so: its mode bits go to 0555, and, since
// those do not stop a process whose rights pass over them, a tmpfs mounted over it from the
// start is then remounted read-only. Mounting takes a right not every process has; the mode bits
// alone then have to do. makeReadOnly() tells whether a write there fails, reason() gives the
// system's word for it and why() what stood in the way.

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : m_path(path) {
        m_made = QDir().mkpath(path);
        if (!m_made) return;
        m_mounted = ::mount("tmpfs", encoded(path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            "size=1M") == 0;
        if (!m_mounted) m_mountError = std::strerror(errno);
    }
    ~ReadOnlyFolder() {
        QFile::setPermissions(m_path, kWritable);
        // Detached, so that a process still working in it does not keep it mounted.
        if (m_mounted) ::umount2(encoded(m_path).constData(), MNT_DETACH);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    QString path() const { return m_path; }

    // True once not even a new empty file can be made in the folder.
    bool makeReadOnly() {
        if (!m_made) {
            m_why = QStringLiteral("cannot make the directory ") + m_path;
            return false;
        }
        QFile::setPermissions(m_path, kReadOnly);
        if (m_mounted && ::mount(nullptr, encoded(m_path).constData(), nullptr,
                                 MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0)
            m_mountError = std::strerror(errno);
        const QByteArray probe = encoded(m_path + QStringLiteral("/probe"));
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) {
            m_reason = QString::fromLocal8Bit(std::strerror(errno));
            return true;
        }
        ::close(fd);
        ::unlink(probe.constData());
        m_why = QStringLiteral(
                    "its mode bits do not stop this process and no tmpfs could be "
                    "mounted read-only: ") +
                m_mountError;
        return false;
    }
    QString reason() const { return m_reason; }
    QString why() const { return m_why; }

private:
    static constexpr QFileDevice::Permissions kReadOnly =
        QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
        QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    static constexpr QFileDevice::Permissions kWritable = kReadOnly | QFileDevice::WriteOwner;

    static QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

    QString m_path;
    bool m_made = false;
    bool m_mounted = false;
    QString m_mountError;
    QString m_reason;
    QString m_why;
};
