#pragma once
// Puts something in a file's place for a scope, the file's bytes kept aside; release() puts the
// file back as it was. `Stand` says what stands there: put(path) sets it up, take(path) removes it.

#include <QByteArray>
#include <QFile>
#include <QString>

template <typename Stand>
class InPlaceOfFile {
public:
    explicit InPlaceOfFile(const QString& path) : m_path(path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return;
        m_bytes = file.readAll();
        file.close();
        m_held = file.remove() && Stand::put(path);
    }
    ~InPlaceOfFile() { release(); }
    InPlaceOfFile(const InPlaceOfFile&) = delete;
    InPlaceOfFile& operator=(const InPlaceOfFile&) = delete;

    bool held() const { return m_held; }
    void release() {
        if (!m_held) return;
        m_held = false;
        Stand::take(m_path);
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly)) file.write(m_bytes);
    }

private:
    QString m_path;
    QByteArray m_bytes;
    bool m_held = false;
};
