#pragma once
// Makes a file impossible to replace, rename or remove for a scope, even for a process with
// every permission: the file system's immutable flag. Not every file system or process may set
// it; held() tells.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QFile>
#include <QString>

class ImmutableFile {
public:
    explicit ImmutableFile(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY)) {
        m_held = setImmutable(true);
    }
    ~ImmutableFile() {
        release();
        if (m_fd >= 0) ::close(m_fd);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    bool held() const { return m_held; }
    void release() {
        if (m_held) setImmutable(false);
        m_held = false;
    }

private:
    bool setImmutable(bool on) {
        int flags = 0;
        if (m_fd < 0 || ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) != 0) return false;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        return ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
    }

    int m_fd;
    bool m_held = false;
};
