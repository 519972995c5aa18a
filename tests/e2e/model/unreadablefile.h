#pragma once
// Makes a file unreadable for a scope: no permission to read it, and, for a process whose
// rights pass over permissions, those rights dropped from the calling thread and so from every
// thread it starts meanwhile (the program's workers). held() tells whether a read then fails.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QString>

class UnreadableFile {
public:
    explicit UnreadableFile(const QString& path) : m_path(path) {
        m_permissions = QFile::permissions(path);
        if (!QFile::setPermissions(path, QFileDevice::Permissions())) return;
        m_rightsDropped = setPermissionOverride(false);
        QFile probe(path);
        m_held = !probe.open(QIODevice::ReadOnly);
        if (!m_held) release();
    }
    ~UnreadableFile() { release(); }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    bool held() const { return m_held; }
    void release() {
        if (m_rightsDropped) setPermissionOverride(true);
        m_rightsDropped = false;
        QFile::setPermissions(m_path, m_permissions);
        m_held = false;
    }

private:
    // The effective rights to read and search past permissions, of the calling thread; the
    // permitted set keeps them, so they can be raised again.
    static bool setPermissionOverride(bool on) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (::syscall(SYS_capget, &header, data) != 0) return false;
        const __u32 rights = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        data[0].effective =
            on ? (data[0].effective | (data[0].permitted & rights)) : (data[0].effective & ~rights);
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    QString m_path;
    QFileDevice::Permissions m_permissions;
    bool m_rightsDropped = false;
    bool m_held = false;
};
