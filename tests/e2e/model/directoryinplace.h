#pragma once
// Puts a directory where a file was for a scope: the file can then be neither replaced nor
// removed, whatever the rights of the process. release() puts the file back as it was.

#include <QDir>
#include <QFile>
#include <QString>

class DirectoryInPlace {
public:
    explicit DirectoryInPlace(const QString& path) : m_path(path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return;
        m_bytes = file.readAll();
        file.close();
        // Not empty, so that no removal of an empty directory takes it away either.
        m_held = file.remove() && QDir().mkpath(path + QStringLiteral("/held"));
    }
    ~DirectoryInPlace() { release(); }
    DirectoryInPlace(const DirectoryInPlace&) = delete;
    DirectoryInPlace& operator=(const DirectoryInPlace&) = delete;

    bool held() const { return m_held; }
    void release() {
        if (!m_held) return;
        m_held = false;
        QDir(m_path).removeRecursively();
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly)) file.write(m_bytes);
    }

private:
    QString m_path;
    QByteArray m_bytes;
    bool m_held = false;
};
