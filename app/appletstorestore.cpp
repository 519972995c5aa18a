#include "appletstorestore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cerrno>
#include <cstring>

namespace {

// Far above any real record; a bigger file is not one of ours.
constexpr qint64 kLargestFile = 1 << 20;

// One field a line: a tab-separated line whose fields are percent-encoded, so that no field
// holds a tab or a line end. The last line marks a file written to its end.
const QByteArray kHeader = "applets to restore 1";
const QByteArray kEnd = "end";
const QByteArray kDevice = "device";
const QByteArray kApplet = "applet";

bool isHexText(const QByteArray& text) {
    if (text.isEmpty() || text.size() % 2 != 0) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

QByteArray field(const std::string& text) {
    return QByteArray::fromStdString(text).toPercentEncoding();
}

std::string text(const QByteArray& field) {
    return QByteArray::fromPercentEncoding(field).toStdString();
}

}  // namespace

QByteArray formatAppletsToRestore(const AppletsToRestore& record) {
    QByteArray out = kHeader + '\n';
    for (const auto& device : record) {
        out += kDevice + '\t' + field(device.first) + '\n';
        for (const auto& applet : device.second)
            out += kApplet + '\t' + field(applet.first) + '\t' + field(applet.second.version) +
                   '\t' + field(applet.second.name) + '\n';
    }
    return out + kEnd + '\n';
}

std::optional<AppletsToRestore> parseAppletsToRestore(const QByteArray& bytes, QString& why) {
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 3 || lines.front() != kHeader) {
        why = QStringLiteral("not a record of applets to restore");
        return std::nullopt;
    }
    if (lines.takeLast() != QByteArray() || lines.takeLast() != kEnd) {
        why = QStringLiteral("the record ends early");
        return std::nullopt;
    }
    lines.removeFirst();
    AppletsToRestore record;
    AppletsOfDevice* device = nullptr;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 2 && fields[0] == kDevice && !text(fields[1]).empty()) {
            device = &record[text(fields[1])];
        } else if (fields.size() == 4 && fields[0] == kApplet && device != nullptr &&
                   isHexText(QByteArray::fromPercentEncoding(fields[1]))) {
            (*device)[text(fields[1])] = AppletToRestore{text(fields[3]), text(fields[2])};
        } else {
            why = QStringLiteral("a line that is neither a device nor one of its applets");
            return std::nullopt;
        }
    }
    for (auto it = record.begin(); it != record.end();)
        it = it->second.empty() ? record.erase(it) : std::next(it);
    return record;
}

namespace {

// A name no file has yet: one damaged file never takes the place of another.
QString asideName(const QString& fileName) {
    const QString stamped =
        fileName + QStringLiteral(".damaged-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    QString aside = stamped;
    for (int n = 1; QFile::exists(aside); ++n)
        aside = stamped + QLatin1Char('-') + QString::number(n);
    return aside;
}

// The next record written must not take the place of what a damaged one may still hold.
void keepAside(QFile& file) {
    const QString aside = asideName(file.fileName());
    file.close();
    if (file.rename(aside))
        qDebug().noquote() << "appletsToRestore: damaged file kept as" << aside;
    else
        qDebug().noquote() << "appletsToRestore: cannot move the damaged file" << file.fileName()
                           << "aside:" << file.errorString();
}

void tell(RecordRead* read, RecordRead state) {
    if (read != nullptr) *read = state;
}

}  // namespace

AppletsToRestore loadAppletsToRestore(const QString& path, RecordRead* read) {
    QFile file(path);
    if (!file.exists()) {
        qDebug().noquote() << "appletsToRestore: no file, nothing to restore";
        tell(read, RecordRead::Missing);
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "appletsToRestore: cannot read" << path << ":" << file.errorString();
        tell(read, RecordRead::Unreadable);
        return {};
    }
    QString why;
    std::optional<AppletsToRestore> record;
    if (file.size() > kLargestFile) {
        why = QStringLiteral("too large");
    } else {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            qDebug().noquote() << "appletsToRestore: cannot read" << path << ":"
                               << file.errorString();
            tell(read, RecordRead::Unreadable);
            return {};
        }
        record = parseAppletsToRestore(bytes, why);
    }
    if (!record) {
        qDebug().noquote() << "appletsToRestore: malformed file (" + why + "), nothing to restore";
        keepAside(file);
        tell(read, RecordRead::Damaged);
        return {};
    }
    tell(read, RecordRead::Read);
    return *record;
}

namespace {

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

RecordWrite cannotWrite(const QString& path, int error, RecordWrite outcome = RecordWrite::Failed) {
    qDebug().noquote() << "appletsToRestore: cannot write" << path << ":" << reason(error);
    return outcome;
}

// Every byte in a new file, synced to the disk; the error number of a failure, 0 on success.
int writeSynced(const QByteArray& name, const QByteArray& bytes) {
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    int error = 0;
    for (qint64 done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n == 0)
            error = ENOSPC;
        else if (errno != EINTR)
            error = errno;
    }
    if (error == 0 && ::fdatasync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

// A new name, or a name gone, lasts through a power loss only once its directory is synced.
// The error number of the failure, 0 on success.
int syncDirectoryOf(const QString& path) {
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

RecordWrite synced(const QString& path) {
    const int error = syncDirectoryOf(path);
    return error == 0 ? RecordWrite::Written : cannotWrite(path, error, RecordWrite::Unsynced);
}

RecordWrite removeRecord(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) == 0 && ::unlink(name.constData()) != 0) {
        const int error = errno;
        qDebug().noquote() << "appletsToRestore: cannot remove" << path << ":" << reason(error);
        return RecordWrite::Failed;
    }
    return synced(path);
}

}  // namespace

RecordWrite saveAppletsToRestore(const QString& path, const AppletsToRestore& record) {
    if (record.empty()) return removeRecord(path);
    // An unfinished file never takes the old one's place.
    const QByteArray name = QFile::encodeName(path);
    const QByteArray fresh = name + ".new";
    int error = writeSynced(fresh, formatAppletsToRestore(record));
    if (error == 0 && ::rename(fresh.constData(), name.constData()) != 0) error = errno;
    if (error != 0) {
        ::unlink(fresh.constData());
        return cannotWrite(path, error);
    }
    return synced(path);
}
