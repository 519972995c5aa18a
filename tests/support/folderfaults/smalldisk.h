#pragma once
// A file system of 1 MiB (a tmpfs) mounted for a scope, which a test fills so that no file can
// grow any more, as on a full disk. Mounting takes a right not every process has; held() tells,
// and why() says what stood in the way.

#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>

class SmallDisk {
public:
    explicit SmallDisk(const QString& path) : m_path(path) {
        if (!QDir().mkpath(path)) {
            m_why = QStringLiteral("cannot make the directory ") + path;
            return;
        }
        m_held = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs",
                         MS_NOSUID | MS_NODEV, "size=1M") == 0;
        if (!m_held) m_why = QStringLiteral("cannot mount a tmpfs: ") + std::strerror(errno);
    }
    ~SmallDisk() {
        // Detached, so that a process still working in it does not keep it mounted.
        if (m_held) ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool held() const { return m_held; }
    QString why() const { return m_why; }
    QString path() const { return m_path; }

    // Takes every byte left; false when the disk could not be filled.
    bool fill() {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) > 0) {
        }
        filler.close();
        // Full only when not one more byte can be written to a new file.
        QFile probe(m_path + QStringLiteral("/probe"));
        const bool full =
            !(probe.open(QIODevice::WriteOnly) && probe.write("p", 1) == 1 && probe.flush());
        probe.close();
        probe.remove();
        return full;
    }
    // Gives the room back.
    void free() { QFile::remove(fillerPath()); }

private:
    QString fillerPath() const { return m_path + QStringLiteral("/filler"); }

    QString m_path;
    bool m_held = false;
    QString m_why;
};
