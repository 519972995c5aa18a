#include "appletsrecord.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <optional>
#include <set>
#include <string>

#include "failingsync.h"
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

class RecordOwner : public InTemporaryWorkDir<> {};

// Whether another program could take the lock beside the record now.
bool lockFree() {
    const int fd = ::open("appletsToRestore.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    return free;
}

TEST_F(RecordOwner, ReadsDecidesAndWritesUnderTheLockBesideTheFile) {
    AppletsRecord record;
    std::optional<bool> freeMeanwhile;
    const AppletsRecord::Decision decide = [&](const AppletsToRestore& toRestore) {
        freeMeanwhile = lockFree();
        return recording(kFirst, kFirstApplets)(toRestore);
    };
    EXPECT_EQ(record.change(decide, false).write, RecordWrite::Written);
    EXPECT_EQ(freeMeanwhile, false);
    EXPECT_TRUE(lockFree());
}

// Two programs in one folder, each with its own owner, take turns.
// A program that hung holding the lock holds up no other: the change gives up, bounded, and
// writes nothing over what the hung one may be writing.
TEST_F(RecordOwner, ALockHeldElsewhereIsWaitedForBoundedAndNothingIsWritten) {
    const int hung = ::open("appletsToRestore.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(hung, 0);
    ASSERT_EQ(::flock(hung, LOCK_EX | LOCK_NB), 0);
    AppletsRecord record;
    EXPECT_EQ(record.change(recording(kFirst, kFirstApplets), false).write, RecordWrite::Failed);
    EXPECT_FALSE(QFile::exists("appletsToRestore"));
    ::close(hung);
    EXPECT_EQ(record.change(recording(kFirst, kFirstApplets), false).write, RecordWrite::Written);
}

TEST_F(RecordOwner, AnotherOwnersEntriesSurviveEachChange) {
    AppletsRecord record;
    AppletsRecord other;
    ASSERT_EQ(record.change(recording(kFirst, kFirstApplets), false).write, RecordWrite::Written);
    ASSERT_EQ(other.change(recording(kSecond, kSecondApplets), false).write, RecordWrite::Written);
    const AppletsToRestore both = {{kFirst, kFirstApplets}, {kSecond, kSecondApplets}};
    EXPECT_EQ(record.read().toRestore, both);

    record.change(forgetting(kFirst, {kU2f, kBtc}), true);
    EXPECT_EQ(loadAppletsToRestore(kAppletsToRestoreFile),
              (AppletsToRestore{{kSecond, kSecondApplets}}));
    other.change(forgetting(kSecond, {kBtc}), true);
    EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
}

// What is to be restored is the file with what a failed rewrite still owes it, until a later
// change writes both.
TEST_F(RecordOwner, AFailedRewriteIsOwedAndWrittenAtTheNextChange) {
    AppletsRecord record;
    record.change(recording(kFirst, kFirstApplets), false);
    {
        const FailingSync failing(SyncCall::FileData);
        const AppletsRecord::Use use = record.change(forgetting(kFirst, {kU2f}), true);
        EXPECT_EQ(use.write, RecordWrite::Failed);
        EXPECT_EQ(use.file, (AppletsToRestore{{kFirst, kFirstApplets}}));
    }
    const AppletsToRestore btcLeft = {{kFirst, {{kBtc, {"BTC", "1.0.22"}}}}};
    EXPECT_EQ(record.read().toRestore, btcLeft);
    EXPECT_EQ(loadAppletsToRestore(kAppletsToRestoreFile),
              (AppletsToRestore{{kFirst, kFirstApplets}}));

    EXPECT_EQ(record.change(forgetting(kSecond, {}), true).write, RecordWrite::Written);
    EXPECT_EQ(loadAppletsToRestore(kAppletsToRestoreFile), btcLeft);
}

TEST_F(RecordOwner, AChangeNotToBeOwedIsDroppedWhenItsRewriteFails) {
    AppletsRecord record;
    {
        const FailingSync failing(SyncCall::FileData);
        EXPECT_EQ(record.change(recording(kFirst, kFirstApplets), false).write,
                  RecordWrite::Failed);
    }
    EXPECT_TRUE(record.read().toRestore.empty());
    EXPECT_EQ(record.change(forgetting(kSecond, {}), true).write, RecordWrite::Written);
    EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
}

struct UnsyncedCase {
    const char* name;
    AppletsRecord::Decision change;  // on a record of the first device's applets
};

void PrintTo(const UnsyncedCase& row, std::ostream* os) { *os << row.name; }

class UnsyncedChange : public InTemporaryWorkDir<::testing::TestWithParam<UnsyncedCase>> {};

// The file took the change, but its folder's sync failed: the record holds what the file holds,
// owes a sync until one succeeds, and counts as not lasting meanwhile.
TEST_P(UnsyncedChange, OwesASyncUntilOneSucceeds) {
    AppletsRecord record;
    record.change(recording(kFirst, kFirstApplets), false);
    AppletsToRestore changed;
    {
        const FailingSync failing(SyncCall::Directory);
        const AppletsRecord::Use use = record.change(GetParam().change, false);
        EXPECT_EQ(use.write, RecordWrite::Unsynced);
        EXPECT_FALSE(use.lasting);
        EXPECT_EQ(use.file, use.toRestore);
        EXPECT_EQ(loadAppletsToRestore(kAppletsToRestoreFile), use.file);
        changed = use.file;
        const AppletsRecord::Use again = record.change(forgetting(kSecond, {}), true);
        EXPECT_EQ(again.write, RecordWrite::Unsynced);
        EXPECT_FALSE(again.lasting);
    }
    EXPECT_FALSE(record.read().lasting);
    const AppletsRecord::Use synced = record.change(forgetting(kSecond, {}), true);
    EXPECT_EQ(synced.write, RecordWrite::Written);
    EXPECT_TRUE(synced.lasting);
    EXPECT_EQ(synced.file, changed);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, UnsyncedChange,
    ::testing::Values(UnsyncedCase{"anotherDeviceRecorded", recording(kSecond, kSecondApplets)},
                      UnsyncedCase{"theLastAppletForgotten", forgetting(kFirst, {kU2f, kBtc})}),
    [](const ::testing::TestParamInfo<UnsyncedCase>& info) { return info.param.name; });

}  // namespace
