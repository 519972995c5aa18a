#include "appletsrecord.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "developerlog.h"
#include "failingsync.h"
#include "readonlyfolder.h"
#include "temporaryworkdir.h"

namespace {

const std::string kFirst = "VORIO00000000001";
const std::string kSecond = "VORIO00000000002";
const std::string kU2f = "a0000006472f0001";
const std::string kBtc = "f07a35c19e8300534252000042544301";

AppletsRecord::Decision recording(const std::string& serial, const AppletsOfDevice& applets) {
    return [serial, applets](const AppletsToRestore&) {
        AppletsRecord::Changes changes;
        for (const auto& applet : applets) changes[serial][applet.first] = applet.second;
        return changes;
    };
}

AppletsRecord::Decision forgetting(const std::string& serial, const std::set<std::string>& aids) {
    return [serial, aids](const AppletsToRestore&) {
        AppletsRecord::Changes changes;
        for (const std::string& aid : aids) changes[serial][aid] = std::nullopt;
        return changes;
    };
}

const AppletsOfDevice kFirstApplets = {{kU2f, {"U2F", "1.0.21"}}, {kBtc, {"BTC", "1.0.22"}}};
const AppletsOfDevice kSecondApplets = {{kBtc, {"BTC", "1.0.21"}}};

class RecordOwner : public InTemporaryWorkDir<> {
protected:
    // Changes made as one operation makes them.
    AppletsRecord::Use change(AppletsRecord& record, const AppletsRecord::Decision& decide) {
        AppletsRecord::Patience patience;
        return record.change(decide, patience);
    }
    AppletsToRestore read(AppletsRecord& record) {
        AppletsRecord::Patience patience;
        return record.read(patience).toRestore;
    }
};

// Whether another program could take the lock beside the record now.
bool lockFree() {
    const int fd = ::open("appletsToRestore.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    return free;
}

AppletsToRestore fileRecord() { return readAppletsToRestore(kAppletsToRestoreFile).record; }

TEST_F(RecordOwner, ReadsDecidesAndWritesUnderTheLockBesideTheFile) {
    AppletsRecord record;
    std::optional<bool> freeMeanwhile;
    const AppletsRecord::Decision decide = [&](const AppletsToRestore& toRestore) {
        freeMeanwhile = lockFree();
        return recording(kFirst, kFirstApplets)(toRestore);
    };
    EXPECT_EQ(change(record, decide).write, RecordWrite::Written);
    EXPECT_EQ(freeMeanwhile, false);
    EXPECT_TRUE(lockFree());
}

// A program that hung holding the lock holds up no other for long: an operation waits for it
// once, bounded, and its later uses ask once; nothing is written over what the hung one may be
// writing, and each failed change says why.
TEST_F(RecordOwner, ALockHeldElsewhereIsWaitedForOnceInAnOperation) {
    AppletsRecord record;
    ASSERT_EQ(change(record, recording(kSecond, kSecondApplets)).write, RecordWrite::Written);
    const int hung = ::open("appletsToRestore.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(hung, 0);
    ASSERT_EQ(::flock(hung, LOCK_EX | LOCK_NB), 0);
    const DeveloperLog log;
    const auto waits = [&] { return log.lines().filter("waiting for the lock").size(); };

    AppletsRecord::Patience operation;
    for (int use = 0; use < 3; ++use) {
        const AppletsRecord::Use refused =
            record.change(recording(kFirst, kFirstApplets), operation);
        EXPECT_EQ(refused.write, RecordWrite::Failed);
        EXPECT_TRUE(refused.lockedElsewhere);
        EXPECT_EQ(refused.toRestore, (AppletsToRestore{{kSecond, kSecondApplets}}));
        // Reads go on without the lock.
        EXPECT_EQ(record.read(operation).toRestore, refused.toRestore);
    }
    EXPECT_EQ(waits(), 1) << log.lines().join('\n').toStdString();
    EXPECT_EQ(fileRecord(), (AppletsToRestore{{kSecond, kSecondApplets}}));
    // The next operation waits again.
    AppletsRecord::Patience next;
    EXPECT_EQ(record.change(recording(kFirst, kFirstApplets), next).write, RecordWrite::Failed);
    EXPECT_EQ(waits(), 2);

    ::close(hung);
    EXPECT_EQ(record.change(recording(kFirst, kFirstApplets), operation).write,
              RecordWrite::Written);
}

TEST_F(RecordOwner, AnotherOwnersEntriesSurviveEachChange) {
    AppletsRecord record;
    AppletsRecord other;
    ASSERT_EQ(change(record, recording(kFirst, kFirstApplets)).write, RecordWrite::Written);
    ASSERT_EQ(change(other, recording(kSecond, kSecondApplets)).write, RecordWrite::Written);
    const AppletsToRestore both = {{kFirst, kFirstApplets}, {kSecond, kSecondApplets}};
    EXPECT_EQ(read(record), both);

    change(record, forgetting(kFirst, {kU2f, kBtc}));
    EXPECT_EQ(fileRecord(), (AppletsToRestore{{kSecond, kSecondApplets}}));
    change(other, forgetting(kSecond, {kBtc}));
    EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
}

// A change that could not be written is gone with its use: what is to be restored is what the
// file holds, whatever a later change finds there.
TEST_F(RecordOwner, AFailedRewriteLeavesNothingBehindItButTheFile) {
    AppletsRecord record;
    change(record, recording(kFirst, kFirstApplets));
    {
        const FailingSync failing(SyncCall::FileData);
        const AppletsRecord::Use use = change(record, forgetting(kFirst, {kU2f}));
        EXPECT_EQ(use.write, RecordWrite::Failed);
        EXPECT_EQ(use.error, EIO);
        EXPECT_EQ(use.toRestore, (AppletsToRestore{{kFirst, kFirstApplets}}));
    }
    EXPECT_EQ(read(record), (AppletsToRestore{{kFirst, kFirstApplets}}));
    // A later change that finds the file as it wants it writes nothing, and U2F stays.
    EXPECT_EQ(change(record, recording(kFirst, {{kU2f, {"U2F", "1.0.21"}}})).write,
              RecordWrite::Written);
    EXPECT_EQ(read(record), (AppletsToRestore{{kFirst, kFirstApplets}}));
    EXPECT_EQ(change(record, forgetting(kSecond, {})).write, RecordWrite::Written);
    EXPECT_EQ(fileRecord(), (AppletsToRestore{{kFirst, kFirstApplets}}));
}

struct UnsyncedCase {
    const char* name;
    AppletsRecord::Decision change;  // on a record of the first device's applets
};

void PrintTo(const UnsyncedCase& row, std::ostream* os) { *os << row.name; }

class UnsyncedChange : public InTemporaryWorkDir<::testing::TestWithParam<UnsyncedCase>> {};

// The file took the change, but its folder's sync failed: every later change asks the disk
// again, and the record has lasted once one of them syncs the folder.
TEST_P(UnsyncedChange, HasLastedOnceALaterChangeSyncsTheFolder) {
    AppletsRecord record;
    AppletsRecord::Patience patience;
    record.change(recording(kFirst, kFirstApplets), patience);
    AppletsToRestore changed;
    {
        const FailingSync failing(SyncCall::Directory);
        const AppletsRecord::Use use = record.change(GetParam().change, patience);
        EXPECT_EQ(use.write, RecordWrite::Unsynced);
        EXPECT_EQ(use.error, EIO);
        EXPECT_EQ(fileRecord(), use.toRestore);
        changed = use.toRestore;
        EXPECT_EQ(record.change(forgetting(kSecond, {}), patience).write, RecordWrite::Unsynced);
    }
    const AppletsRecord::Use synced = record.change(forgetting(kSecond, {}), patience);
    EXPECT_EQ(synced.write, RecordWrite::Written);
    EXPECT_EQ(synced.toRestore, changed);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, UnsyncedChange,
    ::testing::Values(UnsyncedCase{"anotherDeviceRecorded", recording(kSecond, kSecondApplets)},
                      UnsyncedCase{"theLastAppletForgotten", forgetting(kFirst, {kU2f, kBtc})}),
    [](const ::testing::TestParamInfo<UnsyncedCase>& info) { return info.param.name; });

// The damaged record is told by the file it was kept as; the rest of the use by the record's
// own file.
TEST_F(RecordOwner, ADamagedRecordIsToldByTheFileItWasKeptAs) {
    QFile file(kAppletsToRestoreFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a record");
    file.close();
    AppletsRecord record;
    AppletsRecord::Patience patience;
    const AppletsRecord::Use use = record.read(patience);
    EXPECT_EQ(use.read, RecordRead::Damaged);
    const QStringList aside = QDir().entryList({kAppletsToRestoreFile + ".damaged-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(use.keptAs, QDir().absoluteFilePath(aside.front()));
    EXPECT_EQ(use.file, QDir().absoluteFilePath(kAppletsToRestoreFile));
}

// In a folder that takes no new file, the lock file cannot be made: the record is read all the
// same, and a change is refused with the reason the lock file's making gave.
TEST_F(RecordOwner, ALockFileThatCannotBeMadeRefusesTheChangeWithTheFirstReason) {
    ReadOnlyFolder folder(QDir::current().absoluteFilePath("readonly"));
    const QString path = folder.path() + "/" + kAppletsToRestoreFile;
    ASSERT_EQ(saveAppletsToRestore(path, {{kSecond, kSecondApplets}}).write, RecordWrite::Written);
    if (!folder.makeReadOnly()) GTEST_SKIP() << folder.why().toStdString();
    const DeveloperLog log;
    AppletsRecord record(path);
    AppletsRecord::Patience patience;
    EXPECT_EQ(record.read(patience).toRestore, (AppletsToRestore{{kSecond, kSecondApplets}}));
    const AppletsRecord::Use refused = record.change(recording(kFirst, kFirstApplets), patience);
    EXPECT_EQ(refused.write, RecordWrite::Failed);
    EXPECT_FALSE(refused.lockedElsewhere);
    EXPECT_EQ(QString::fromLocal8Bit(std::strerror(refused.error)), folder.reason());
    const QStringList told = log.lines().filter("cannot lock");
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.front().endsWith(folder.reason())) << told.join('\n').toStdString();
}

}  // namespace
