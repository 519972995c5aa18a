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
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "appletstorestore.h"
#include "beforerecordreplaced.h"
#include "directoryinplace.h"
#include "firmwareroadfixture.h"
#include "immutablefile.h"
#include "lockinanotherprocess.h"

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

}  // namespace
