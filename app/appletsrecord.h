#pragma once
// The record of applets to restore, as its file holds it: each use reads the file afresh under
// an advisory lock on a file beside it, so that two programs working in one folder never write
// over each other's entries, changes only the applets it means to, and writes the file back
// before the lock goes. All it holds itself is what a failed rewrite still owes the file.

#include <QString>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "appletstorestore.h"

class AppletsRecord {
public:
    // Applets to record (an entry) or to forget (none), by device serial and then AID.
    using Changes = std::map<std::string, std::map<std::string, std::optional<AppletToRestore>>>;
    using Decision = std::function<Changes(const AppletsToRestore& toRestore)>;

    struct Use {
        // Unreadable: the file is left as it is, and nothing below is known.
        RecordRead read = RecordRead::Missing;
        // What is to be restored: the file with what it is still owed.
        AppletsToRestore toRestore;
        // What the file holds.
        AppletsToRestore file;
        // This use's rewrite; Written when none was needed.
        RecordWrite write = RecordWrite::Written;
        // No sync is owed: what the file holds has reached the disk.
        bool lasting = true;
    };

    explicit AppletsRecord(const QString& path = kAppletsToRestoreFile);
    AppletsRecord(const AppletsRecord&) = delete;
    AppletsRecord& operator=(const AppletsRecord&) = delete;

    // Absolute, so that the user can be told where it is.
    const QString& path() const { return m_path; }

    // Reads what is to be restored; writes nothing.
    Use read() { return change(nullptr, true); }
    // Reads the file, makes `decide`'s changes on what is to be restored and writes the file
    // with them and with what it was owed. Changes a failed rewrite leaves out are owed the
    // file when `owedOnFailure`, else dropped.
    Use change(const Decision& decide, bool owedOnFailure);

private:
    QString m_path;
    QString m_lockPath;
    std::mutex m_mutex;
    Changes m_owed;           // not yet in the file
    bool m_syncOwed = false;  // in the file, but its folder's sync failed
};
