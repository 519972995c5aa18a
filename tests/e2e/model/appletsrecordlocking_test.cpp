// The record of applets to restore is one program's at a time, from its read to its write, and
// a new record that cannot take the old one's place is no record at all: the switch that needs
// it is refused and nothing of it is left beside the old one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "appletsrecord.h"
#include "appletstorestore.h"
#include "beforerecordreplaced.h"
#include "developerlog.h"
#include "directoryinplace.h"
#include "eventwait.h"
#include "firmwareroadfixture.h"
#include "immutablefile.h"
#include "lockinanotherprocess.h"
#include "loggedlinegate.h"
#include "temporaryworkdir.h"

namespace {

using namespace firmwareroad;

const std::string kSerial = "VORIO00000000001";
const std::string kOtherSerial = "VORIO00000000002";
const std::string kNotRecorded =
    "log:Could not record the applications to restore, so your Quorvix device was not switched "
    "to bootloader mode.";

const AppletsToRestore kRecordedAtTheSwitch = {
    {kSerial, {{kU2f, {"U2F", "1.0.21"}}, {kBtc, {"BTC", "1.0.22"}}}}};
const AppletsToRestore kOtherDevicesEntry = {{kOtherSerial, {{kEth, {"ETH", "1.0.10"}}}}};

QString lockPath() { return QDir::current().absoluteFilePath(kAppletsToRestoreFile + ".lock"); }

QByteArray recordBytes() {
    QFile file(kAppletsToRestoreFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The record and whatever a write may have left beside it, by name; its lock file stays.
std::string recordFiles() {
    QStringList files = QDir().entryList({kAppletsToRestoreFile + "*"}, QDir::Files);
    files.removeOne(kAppletsToRestoreFile + ".lock");
    return files.join(' ').toStdString();
}

// The record's text, for messages a reader can follow.
std::string recordText() { return recordBytes().toStdString(); }
std::string textOf(const AppletsToRestore& record) {
    return formatAppletsToRestore(record).toStdString();
}

// The record as it is written whole by another program: a new file renamed over the old.
void writeRecord(const QByteArray& bytes) {
    QSaveFile file(kAppletsToRestoreFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
}

// Another copy of the program in this folder adds `entry` to the record if it can have the lock
// now, without waiting; whether it could. Its own open of the lock file is refused the lock as
// another process would be: the lock belongs to the open file.
bool recordIfTheLockIsFree(const AppletsToRestore& entry) {
    const int fd =
        ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        ADD_FAILURE() << "no lock file: " << std::strerror(errno);
        return false;
    }
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (free) {
        QString why;
        AppletsToRestore record;
        if (QFile::exists(kAppletsToRestoreFile))
            record = parseAppletsToRestore(recordBytes(), why).value_or(AppletsToRestore());
        EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        for (const auto& device : entry) record[device.first] = device.second;
        QSaveFile file(kAppletsToRestoreFile);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(formatAppletsToRestore(record));
        EXPECT_TRUE(file.commit()) << file.errorString().toStdString();
    }
    ::close(fd);
    return free;
}

class RecordLocking : public FirmwareRoad {
public:
    using FirmwareRoad::switchRefused;

    // The device verified with its rows over another device's record; the record's bytes.
    QByteArray startWithAnotherDevicesRecord() {
        const QByteArray record = formatAppletsToRestore(kOtherDevicesEntry);
        QFile file(kAppletsToRestoreFile);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(record), record.size());
        file.close();
        startVerifiedWithRows();  // U2F and BTC
        clearRecords();
        return record;
    }

    void expectNothingSwitched() {
        EXPECT_TRUE(m_timeline.has(kSwitchFailed)) << dump(m_timeline.events());
        EXPECT_FALSE(m_timeline.has("converted")) << dump(m_timeline.events());
        const vorsim::TokenState state = m_token->state();
        EXPECT_EQ(state.mode, TokenMode::Normal);
        EXPECT_EQ(state.applets, genuineToken().state.applets);
        const std::vector<std::string> record = tokenRecord();
        EXPECT_EQ(std::count(record.begin(), record.end(), "switch"), 0);
    }
};

class LockKindRoad : public RecordLocking, public ::testing::WithParamInterface<LockKind> {};

// Two programs never hold the lock at once, however the other asks for it.
TEST_P(LockKindRoad, ALockHeldByAnotherProgramRefusesTheSwitch) {
    const QByteArray earlier = startWithAnotherDevicesRecord();
    const LockInAnotherProcess other(lockPath(), GetParam());
    ASSERT_TRUE(other.held());
    switchRefused();
    expectNothingSwitched();
    const std::string record =
        QDir::current().absoluteFilePath(kAppletsToRestoreFile).toStdString();
    EXPECT_TRUE(m_timeline.has(kNotRecorded + " The list is kept in the file: " + record +
                               ". It is in use by another copy of the program, which holds " +
                               lockPath().toStdString() + "."))
        << dump(m_timeline.events());
    EXPECT_EQ(recordFiles(), kAppletsToRestoreFile.toStdString());
    EXPECT_EQ(recordText(), earlier.toStdString());
}

TEST_P(LockKindRoad, NoOtherProgramHasTheLockWhileTheRecordIsWritten) {
    startVerifiedWithRows();
    clearRecords();
    std::optional<bool> takenMeanwhile;
    {
        const BeforeRecordReplaced atTheWrite(
            [&] { takenMeanwhile = LockInAnotherProcess::canTake(lockPath(), GetParam()); });
        switchToBootloader();
        ASSERT_TRUE(atTheWrite.ran()) << dump(m_timeline.events());
    }
    EXPECT_EQ(takenMeanwhile, false);
    EXPECT_EQ(recordText(), textOf(kRecordedAtTheSwitch));
    // And lets it go once written.
    EXPECT_TRUE(LockInAnotherProcess::canTake(lockPath(), GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, LockKindRoad,
                         ::testing::Values(LockKind::Exclusive, LockKind::Shared),
                         [](const ::testing::TestParamInfo<LockKind>& info) {
                             return info.param == LockKind::Exclusive ? "exclusive" : "shared";
                         });

// Another copy of the program records its device at the moment this one writes its switch's
// record, or, refused the lock then, once this one lets go.
TEST_F(RecordLocking, AnotherProgramsChangeAtTheWriteSurvives) {
    startVerifiedWithRows();
    clearRecords();
    std::optional<bool> recordedAtTheWrite;
    {
        const BeforeRecordReplaced atTheWrite(
            [&] { recordedAtTheWrite = recordIfTheLockIsFree(kOtherDevicesEntry); });
        switchToBootloader();
        ASSERT_TRUE(atTheWrite.ran()) << dump(m_timeline.events());
    }
    if (!*recordedAtTheWrite) {
        ASSERT_TRUE(recordIfTheLockIsFree(kOtherDevicesEntry));
    }
    AppletsToRestore both = kRecordedAtTheSwitch;
    both.insert(kOtherDevicesEntry.begin(), kOtherDevicesEntry.end());
    EXPECT_EQ(recordText(), textOf(both));
}

// The switch's new record is written, but cannot take the old one's place.
struct NotReplaceableCase {
    const char* name;
    // Puts the obstacle in the way, asks for the switch and takes the obstacle away.
    void (*road)(RecordLocking&);
};

void PrintTo(const NotReplaceableCase& row, std::ostream* os) { *os << row.name; }

class NotReplaceableRecord : public RecordLocking,
                             public ::testing::WithParamInterface<NotReplaceableCase> {};

TEST_P(NotReplaceableRecord, RefusesTheSwitchAndLeavesNoNewFile) {
    const QByteArray earlier = startWithAnotherDevicesRecord();
    GetParam().road(*this);
    if (IsSkipped() || HasFatalFailure()) return;
    expectNothingSwitched();
    EXPECT_FALSE(m_timeline.startingWith(kNotRecorded).empty()) << dump(m_timeline.events());
    EXPECT_EQ(recordFiles(), kAppletsToRestoreFile.toStdString());
    EXPECT_EQ(recordText(), earlier.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, NotReplaceableRecord,
    ::testing::Values(
        // Put there after the record was read, so that only the rename fails.
        NotReplaceableCase{"directoryPutInItsPlaceAtTheWrite",
                           [](RecordLocking& r) {
                               std::optional<DirectoryInPlace> inTheWay;
                               const BeforeRecordReplaced atTheWrite(
                                   [&] { inTheWay.emplace(kAppletsToRestoreFile); });
                               r.switchRefused();
                               ASSERT_TRUE(atTheWrite.ran());
                               ASSERT_TRUE(inTheWay->held());
                           }},
        NotReplaceableCase{"immutableRecord",
                           [](RecordLocking& r) {
                               ImmutableFile locked(kAppletsToRestoreFile);
                               if (!locked.held())
                                   GTEST_SKIP() << "files cannot be made immutable here";
                               r.switchRefused();
                           }}),
    [](const ::testing::TestParamInfo<NotReplaceableCase>& info) { return info.param.name; });

// The record's owner itself, beside another process that holds the lock.
class RecordOwner : public InTemporaryWorkDir<> {};

AppletsRecord::Decision recording(const AppletsToRestore& entry) {
    return [entry](const AppletsToRestore&) {
        AppletsRecord::Changes changes;
        for (const auto& device : entry)
            for (const auto& applet : device.second)
                changes[device.first][applet.first] = applet.second;
        return changes;
    };
}

// Another copy holds the lock a moment at one use of an operation and again at a later use of
// it; it lets go each time once this one is seen waiting. Each hold is waited for: a wait that
// ended with the lock spends nothing of the operation's patience.
TEST_F(RecordOwner, AShortHoldAtALaterUseOfTheOperationIsWaitedForToo) {
    AppletsRecord record;
    AppletsRecord::Patience operation;
    const DeveloperLog log;
    const auto waits = [&] { return log.lines().filter("waiting for the lock").size(); };
    AppletsToRestore recorded;
    for (const AppletsToRestore& entry : {kRecordedAtTheSwitch, kOtherDevicesEntry}) {
        const int waitsBefore = waits();
        std::optional<LockInAnotherProcess> other;
        other.emplace(lockPath(), LockKind::Exclusive);
        ASSERT_TRUE(other->held());
        std::future<AppletsRecord::Use> use = std::async(
            std::launch::async, [&] { return record.change(recording(entry), operation); });
        vortest::waitServingEvents(
            [&] {
                return waits() > waitsBefore ||
                       use.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            },
            10000);
        other.reset();
        const AppletsRecord::Use done = use.get();
        EXPECT_EQ(waits(), waitsBefore + 1) << log.lines().join('\n').toStdString();
        EXPECT_EQ(done.write, RecordWrite::Written);
        EXPECT_FALSE(done.lockedElsewhere);
        recorded.insert(entry.begin(), entry.end());
    }
    EXPECT_EQ(recordText(), textOf(recorded));
}

// A damaged record is read; at that moment another program puts its own record in its place:
// another copy that holds the lock past this one's wait, or a program that takes no lock. Or
// the other copy holds the lock and does nothing. The damaged record is moved aside only under
// the lock and only while it is the file at the name; short of that it is left, unread.
struct DamagedRecordCase {
    const char* name;
    bool lockHeldElsewhere;
    bool replacedMeanwhile;
};

void PrintTo(const DamagedRecordCase& row, std::ostream* os) { *os << row.name; }

class DamagedRecord : public RecordOwner,
                      public ::testing::WithParamInterface<DamagedRecordCase> {};

TEST_P(DamagedRecord, IsMovedAsideOnlyUnderTheLockAndOnlyAsRead) {
    const QByteArray damaged = "not a record";
    writeRecord(damaged);
    std::optional<LockInAnotherProcess> other;
    if (GetParam().lockHeldElsewhere) {
        other.emplace(lockPath(), LockKind::Exclusive);
        ASSERT_TRUE(other->held());
    }
    const QByteArray theirs = formatAppletsToRestore(kOtherDevicesEntry);
    const QString theirAside = kAppletsToRestoreFile + ".damaged-theirs";
    AppletsRecord record;
    AppletsRecord::Patience patience;
    AppletsRecord::Use use;
    {
        // The use stands where it has read the damaged record and not yet done anything with it.
        LoggedLineGate read(QStringLiteral("appletsToRestore: malformed file"));
        std::future<AppletsRecord::Use> reading =
            std::async(std::launch::async, [&] { return record.read(patience); });
        ASSERT_TRUE(read.waitReached(std::chrono::seconds(20)));
        if (GetParam().replacedMeanwhile) {
            EXPECT_TRUE(QFile::rename(kAppletsToRestoreFile, theirAside));
            writeRecord(theirs);
        }
        read.open();
        use = reading.get();
    }
    EXPECT_EQ(use.read, RecordRead::Unreadable);
    EXPECT_EQ(use.lockedElsewhere, GetParam().lockHeldElsewhere);
    EXPECT_TRUE(use.toRestore.empty());
    if (GetParam().replacedMeanwhile) {
        EXPECT_EQ(recordText(), theirs.toStdString());
        EXPECT_EQ(recordFiles(), (kAppletsToRestoreFile + " " + theirAside).toStdString());
    } else {
        EXPECT_EQ(recordText(), damaged.toStdString());
        EXPECT_EQ(recordFiles(), kAppletsToRestoreFile.toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Meanwhile, DamagedRecord,
    ::testing::Values(DamagedRecordCase{"movedAsideByTheCopyThatHoldsTheLock", true, true},
                      DamagedRecordCase{"leftByTheCopyThatHoldsTheLock", true, false},
                      DamagedRecordCase{"replacedByAProgramThatTakesNoLock", false, true}),
    [](const ::testing::TestParamInfo<DamagedRecordCase>& info) { return info.param.name; });

}  // namespace
