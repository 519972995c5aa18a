#pragma once
// A folder that refuses writes once a test says so, read-only or full as asked. Either needs
// rights not every process has: held() and why() tell whether the folder could be made, and
// refuseWrites() whether writes there now fail, reason() giving the system's word for it.

#include <QString>
#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>

#include "readonlyfolder.h"
#include "smalldisk.h"

enum class FolderFault { ReadOnly, Full };

inline const char* nameOf(FolderFault fault) {
    return fault == FolderFault::ReadOnly ? "ReadOnly" : "Full";
}

inline void PrintTo(FolderFault fault, std::ostream* os) {
    *os << (fault == FolderFault::ReadOnly ? "read-only" : "full");
}

class UnwritableFolder {
public:
    UnwritableFolder(const QString& path, FolderFault fault) : m_fault(fault) {
        if (fault == FolderFault::ReadOnly) {
            m_readOnly = std::make_unique<ReadOnlyFolder>(path);
            return;
        }
        m_disk = std::make_unique<SmallDisk>(path);
        if (!m_disk->held()) m_why = QStringLiteral("no full disk here: ") + m_disk->why();
    }

    bool held() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }

    // True once nothing can be written there any more.
    bool refuseWrites() {
        if (m_fault == FolderFault::Full) {
            if (!m_disk->fill()) {
                m_why = QStringLiteral("the small disk could not be filled");
                return false;
            }
            m_reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
            return true;
        }
        if (!m_readOnly->makeReadOnly()) {
            m_why = QStringLiteral("no read-only folder here: ") + m_readOnly->why();
            return false;
        }
        m_reason = m_readOnly->reason();
        return true;
    }
    QString reason() const { return m_reason; }
    // A full disk has room again.
    void giveRoomBack() {
        if (m_disk) m_disk->free();
    }

private:
    FolderFault m_fault;
    std::unique_ptr<ReadOnlyFolder> m_readOnly;
    std::unique_ptr<SmallDisk> m_disk;
    QString m_why;
    QString m_reason;
};
