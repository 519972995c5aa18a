#pragma once
// The applets a switch to bootloader mode erased, by device serial, until each is back on its
// device. Kept in a small file beside the script files so that a restart of the program does not
// lose them; the file holds AIDs, names and versions only.

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <string>

struct AppletToRestore {
    std::string name;
    std::string version;  // the server's newest when the switch was made
    bool operator==(const AppletToRestore& other) const {
        return name == other.name && version == other.version;
    }
};

// AID text to the applet; ascending AID is the order of reinstallation.
using AppletsOfDevice = std::map<std::string, AppletToRestore>;
// Device serial to its applets still to restore.
using AppletsToRestore = std::map<std::string, AppletsOfDevice>;

inline const QString kAppletsToRestoreFile = QStringLiteral("appletsToRestore");

QByteArray formatAppletsToRestore(const AppletsToRestore& record);
// Nothing on any bytes that are not a well-formed record; `why` then says what is wrong.
std::optional<AppletsToRestore> parseAppletsToRestore(const QByteArray& bytes, QString& why);

enum class RecordRead {
    Missing,     // no file: nothing to restore
    Read,        // the record of the file
    Unreadable,  // the file could not be opened or read, or was damaged and left in its place
    Damaged,     // not a whole record (cut, garbage or too large); moved aside, never overwritten
};

struct RecordReading {
    RecordRead read = RecordRead::Missing;
    AppletsToRestore record;  // empty short of Read
    int error = 0;            // Unreadable: the system's reason, when it gave one
    QString keptAs;           // Damaged: the file that holds its bytes now
};

// Whether a damaged record may be moved aside: only by the one who holds the record's lock.
enum class DamagedRecord { KeepAside, Leave };

// A file that is missing, unreadable or damaged gives an empty record and a developer log line.
// A damaged file is moved aside when `damaged` allows it and the file at the name is still the
// one read, under a name no file has; short of that it is left, and the reading is Unreadable.
RecordReading readAppletsToRestore(const QString& path,
                                   DamagedRecord damaged = DamagedRecord::Leave);

enum class RecordWrite {
    Written,   // the record, or its removal, reached the disk
    Unsynced,  // it took the old file's place, but the directory's sync failed
    Failed,    // the old file stays as it was
};

struct RecordWriting {
    RecordWrite write = RecordWrite::Written;
    int error = 0;  // short of Written: the system's reason
};

// Replaces the file as a whole (a new file, synced to the disk, renamed over the old one, and
// its directory synced); an empty record removes it, and its directory is synced. Short of
// Written, a developer log line names the file and the system's reason.
RecordWriting saveAppletsToRestore(const QString& path, const AppletsToRestore& record);

// The system's word for an error number, as the lines about the record give it.
QString systemReason(int error);

// A new name, or a name gone, lasts through a power loss only once its directory is synced:
// the error number of the failure, 0 once the directory holding `path` is synced.
int syncDirectoryOf(const QString& path);
