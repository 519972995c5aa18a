#pragma once
// The record of applets to restore, as its file holds it: each use takes an advisory lock on a
// file beside it, so that two programs working in one folder never write over each other's
// entries, reads the file afresh, changes only the applets it means to, and writes the file back
// before the lock goes. Without the lock a use still reads, but writes nothing, and leaves a
// damaged file where it is. It keeps nothing of the file between uses: a change that could not
// be written is dropped, and whether the file's last rewrite has lasted is asked of the disk again.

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

    // One operation's patience with a lock another program holds: each of its uses that finds
    // the lock taken waits for it, bounded, until a wait runs out; the later ones then ask once
    // and go on without it.
    class Patience {
        friend class AppletsRecord;
        bool spent = false;
    };

    struct Use {
        // Unreadable: the file is left as it is, and nothing to restore is known; so is a damaged
        // file that could not be moved aside (without the lock, for one).
        RecordRead read = RecordRead::Missing;
        // What the file holds; with this use's changes once they took the file's place.
        AppletsToRestore toRestore;
        // This use's rewrite with the sync of the file's folder: Written once what the file
        // holds has reached the disk; Failed when the changes could not be written.
        RecordWrite write = RecordWrite::Written;
        // Why it fell short: the system's reason, or the lock held by another program.
        int error = 0;
        bool lockedElsewhere = false;
        // The record's file, absolute, so that the user can be told where it is.
        QString file;
        // Damaged: the file that holds the damaged record's bytes now.
        QString keptAs;
    };

    explicit AppletsRecord(const QString& path = kAppletsToRestoreFile);
    AppletsRecord(const AppletsRecord&) = delete;
    AppletsRecord& operator=(const AppletsRecord&) = delete;

    // Absolute, so that the user can be told where it is.
    const QString& lockPath() const { return m_lockPath; }

    // Reads what is to be restored; writes and syncs nothing.
    Use read(Patience& patience) { return use(nullptr, patience); }
    // Reads the file, makes `decide`'s changes on it and writes it back, then syncs its folder.
    Use change(const Decision& decide, Patience& patience) { return use(&decide, patience); }

private:
    Use use(const Decision* decide, Patience& patience);

    QString m_path;
    QString m_lockPath;
    std::mutex m_mutex;  // one use at a time in this program: the lock is per open file
};
