/*
 * Stores the record of applets to restore as a text file and reads it back. formatAppletsToRestore
 * and parseAppletsToRestore convert between the maps and a line format that opens with a header
 * line, closes with an "end" line and percent-encodes each field. readAppletsToRestore reads a
 * bounded number of bytes through one descriptor and parses them. For a malformed file it may
 * rename the file aside, after checking by device and inode that the name still names the file it
 * read. saveAppletsToRestore writes a ".new" file, renames it over the record and syncs the
 * folder; an empty record removes the file instead.
 */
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
#include <cstdio>
#include <cstring>

#include "wholefile.h"

namespace {

// Far above any real record; a bigger file is not one of ours.
constexpr qint64 kLargestFile = 1 << 20;

// One field a line: a tab-separated line whose fields are percent-encoded, so that no field
// holds a tab or a line end. The last line marks a file written to its end.
const QByteArray kHeader = "applets to restore 1";
const QByteArray kEnd = "end";
const QByteArray kDevice = "device";
const QByteArray kApplet = "applet";

// An AID must decode to a non-empty, even-length run of hex digits of either case: "A0000001"
// passes, while "A00" and "" fail.
bool isHexText(const QByteArray& text) {
    if (text.isEmpty() || text.size() % 2 != 0) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// Percent-encoding escapes tab and newline along with other reserved bytes, so a name such as
// "a\tb" is written as "a%09b" and can split neither a line nor a field.
QByteArray field(const std::string& text) {
    return QByteArray::fromStdString(text).toPercentEncoding();
}

std::string text(const QByteArray& field) {
    return QByteArray::fromPercentEncoding(field).toStdString();
}

}  // namespace

// A record whose device "S1" holds applet "A0" at version "1.0" named "X" becomes the header,
// "device\tS1", "applet\tA0\t1.0\tX" and "end", each followed by '\n'. The final newline is part
// of what the parser checks.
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

// Every line ends in '\n', so split leaves an empty last element. The smallest record, a header
// and then "end", therefore splits into three parts, which is why fewer than three is rejected. A
// file cut before its final "end\n" fails the second check.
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
        // Repeated device lines for one serial select the same entry. Applet lines need a device
        // line before them, and their fields are AID, version and name in that order; a later line
        // for the same AID replaces the earlier one.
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
    // Devices with no applets are dropped, so a device line with nothing after it reads back as if
    // it were absent.
    for (auto it = record.begin(); it != record.end();)
        it = it->second.empty() ? record.erase(it) : std::next(it);
    return record;
}

namespace {

// Device and inode identify a file whatever its name, which is how keepAside tells that the name
// still points at the bytes that were read.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The next record written must not take the place of what a damaged one may still hold: it is
// moved to a name no file has, if the file at its name is still `read`. The file that holds its
// bytes afterwards; empty when it is left, with the system's reason in `error` if it gave one.
QString keepAside(const QString& path, const struct stat& read, int& error) {
    const QByteArray name = QFile::encodeName(path);
    struct stat now {};
    if (::lstat(name.constData(), &now) != 0 || !sameFile(now, read)) {
        qDebug().noquote() << "appletsToRestore: the damaged file" << path
                           << "was replaced meanwhile, left as it is";
        return {};
    }
    const QString stamped =
        path + QStringLiteral(".damaged-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    // The stamp is UTC to the millisecond. While a name is taken, "-1", "-2" and so on are
    // appended until RENAME_NOREPLACE, which never overwrites, finds a free name.
    for (int n = 0;; ++n) {
        const QString aside = n == 0 ? stamped : stamped + QLatin1Char('-') + QString::number(n);
        const QByteArray asideName = QFile::encodeName(aside);
        if (::renameat2(AT_FDCWD, name.constData(), AT_FDCWD, asideName.constData(),
                        RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) continue;
            error = errno;
            qDebug().noquote() << "appletsToRestore: cannot move the damaged file" << path
                               << "aside:" << systemReason(error);
            return {};
        }
        struct stat moved {};
        if (::lstat(asideName.constData(), &moved) == 0 && sameFile(moved, read)) {
            qDebug().noquote() << "appletsToRestore: damaged file kept as" << aside;
            return aside;
        }
        // Another program's file took the name between the look and the move: it goes back.
        ::renameat2(AT_FDCWD, asideName.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE);
        qDebug().noquote() << "appletsToRestore: the damaged file" << path
                           << "was replaced meanwhile, left as it is";
        return {};
    }
}

RecordReading unreadable(const QString& path, int error) {
    qDebug().noquote() << "appletsToRestore: cannot read" << path << ":" << systemReason(error);
    RecordReading reading;
    reading.read = RecordRead::Unreadable;
    reading.error = error;
    return reading;
}

// The whole file, if it is not larger than any record; the error number of a failure.
int readAtMost(int fd, qint64 largest, QByteArray& bytes, bool& tooLarge) {
    // Reads in 16 KiB chunks until end of file, retrying on EINTR. Once the bytes exceed `largest`
    // it stops with tooLarge set and returns 0. With kLargestFile at 1,048,576 bytes, a bigger
    // file is not read to its end.
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.append(buffer, int(n));
        if (bytes.size() > largest) {
            tooLarge = true;
            return 0;
        }
    }
}

}  // namespace

RecordReading readAppletsToRestore(const QString& path, DamagedRecord damaged) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    // Only a missing file counts as no record. Any other lstat failure falls through to open,
    // which reports the reason.
    if (::lstat(name.constData(), &status) != 0 && errno == ENOENT) {
        qDebug().noquote() << "appletsToRestore: no file, nothing to restore";
        return {};
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return unreadable(path, errno);
    QByteArray bytes;
    bool tooLarge = false;
    // fstat on the open descriptor replaces what lstat found, so keepAside later compares against
    // the file whose bytes were actually read. A failed fstat counts as a read failure.
    int error = ::fstat(fd, &status) == 0 ? 0 : errno;
    if (error == 0) error = readAtMost(fd, kLargestFile, bytes, tooLarge);
    ::close(fd);
    if (error != 0) return unreadable(path, error);
    // `why` keeps "too large" only when parsing is skipped; parseAppletsToRestore overwrites it on
    // every other failure.
    QString why = QStringLiteral("too large");
    const std::optional<AppletsToRestore> record =
        tooLarge ? std::nullopt : parseAppletsToRestore(bytes, why);
    RecordReading reading;
    if (!record) {
        qDebug().noquote() << "appletsToRestore: malformed file (" + why + "), nothing to restore";
        if (damaged == DamagedRecord::KeepAside)
            reading.keptAs = keepAside(path, status, reading.error);
        else
            qDebug().noquote() << "appletsToRestore: not locked, the damaged file" << path
                               << "is left as it is";
        // Damaged means the file was moved aside. A malformed file left in place, for whatever
        // reason, reads as Unreadable.
        reading.read = reading.keptAs.isEmpty() ? RecordRead::Unreadable : RecordRead::Damaged;
        return reading;
    }
    reading.read = RecordRead::Read;
    reading.record = *record;
    return reading;
}

namespace {

RecordWriting cannotWrite(const QString& path, int error,
                          RecordWrite outcome = RecordWrite::Failed) {
    qDebug().noquote() << "appletsToRestore: cannot write" << path << ":" << systemReason(error);
    return {outcome, error};
}

// Gives Written with no error once the folder is synced. A failed sync gives Unsynced, because the
// new name or the removal is already in place.
RecordWriting synced(const QString& path) {
    const int error = syncDirectoryOf(path);
    return error == 0 ? RecordWriting() : cannotWrite(path, error, RecordWrite::Unsynced);
}

// A file that is already gone is not an error: unlink is skipped and only the folder is synced.
RecordWriting removeRecord(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) == 0 && ::unlink(name.constData()) != 0) {
        const int error = errno;
        qDebug().noquote() << "appletsToRestore: cannot remove" << path << ":"
                           << systemReason(error);
        return {RecordWrite::Failed, error};
    }
    return synced(path);
}

}  // namespace

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Opens the folder that holds the absolute form of `path` and fsyncs it. The descriptor is closed
// either way, and the error number of the failed open or fsync is returned.
int syncDirectoryOf(const QString& path) {
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

RecordWriting saveAppletsToRestore(const QString& path, const AppletsToRestore& record) {
    // An empty record is stored as no file, which readAppletsToRestore reports as Missing, that
    // is, nothing to restore.
    if (record.empty()) return removeRecord(path);
    // An unfinished file never takes the old one's place.
    const QByteArray name = QFile::encodeName(path);
    const QByteArray fresh = name + ".new";
    int error = writeWholeFile(fresh.constData(), formatAppletsToRestore(record).toStdString(),
                               0666, FileSync::Data);
    // rename replaces the old file in one step. When it fails, the ".new" file is removed and the
    // old record stays as it was.
    if (error == 0 && ::rename(fresh.constData(), name.constData()) != 0) {
        error = errno;
        ::unlink(fresh.constData());
    }
    if (error != 0) return cannotWrite(path, error);
    return synced(path);
}
