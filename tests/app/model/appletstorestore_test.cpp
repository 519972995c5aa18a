/*
 * Checks the record of applets to restore, which maps each device serial to applet AIDs with a
 * name and version, through readAppletsToRestore, saveAppletsToRestore and formatAppletsToRestore,
 * each in a temporary working directory. A save replaces the file as a whole and removes it when
 * the record is empty. A short write or a failed sync is reported as Failed or Unsynced, together
 * with the errno and a log line. A read reports Unreadable with the system's error, or Damaged;
 * with DamagedRecord::KeepAside it also moves a damaged file to a ".damaged" name of its own.
 * FailingSync makes one kind of sync call fail with EIO while it lives, and a forked child under a
 * file size limit stands for a full disk.
 */
#include "appletstorestore.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "developerlog.h"
#include "failingsync.h"
#include "temporaryworkdir.h"

namespace {

// The second device's applet name holds a tab, a newline and a percent sign, which are characters
// the line format uses or must escape. A round trip therefore checks that names keep them.
const AppletsToRestore kRecord = {
    {"VORIO00000000001",
     {{"a0000006472f0001", {"U2F", "1.0.21"}},
      {"f07a35c19e8300534252000042544301", {"BTC", "1.0.22"}}}},
    {"VORIO00000000002", {{"f07a35c19e8300534252000045544801", {"ETH\tcoin\n%", "1.0.10"}}}},
};

// ASSERT_TRUE inside a void helper returns only from the helper, so the calling test goes on after
// a failed open. The bytes reach the disk when the QFile closes at the end of scope.
void writeFile(const QByteArray& bytes, const QString& path = kAppletsToRestoreFile) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class AppletsToRestoreFile : public InTemporaryWorkDir<> {};

// After the second save the directory holds only the record file, so a save leaves no temporary
// file beside it.
TEST_F(AppletsToRestoreFile, ReadsBackWhatWasWritten) {
    ASSERT_EQ(RecordWrite::Written, saveAppletsToRestore(kAppletsToRestoreFile, kRecord).write);
    EXPECT_EQ(readAppletsToRestore(kAppletsToRestoreFile).record, kRecord);
    // Replaced as a whole, no file left beside it.
    AppletsToRestore fewer = kRecord;
    fewer.erase("VORIO00000000002");
    ASSERT_EQ(RecordWrite::Written, saveAppletsToRestore(kAppletsToRestoreFile, fewer).write);
    EXPECT_EQ(readAppletsToRestore(kAppletsToRestoreFile).record, fewer);
    EXPECT_EQ(QDir().entryList(QDir::Files), QStringList{kAppletsToRestoreFile});
}

// A reader that opened the file before the second save still reads kRecord's bytes in full. The
// save therefore puts a new file in the name's place rather than rewriting the old one.
TEST_F(AppletsToRestoreFile, AReaderOfTheOldFileReadsItWholeAfterASave) {
    ASSERT_EQ(RecordWrite::Written, saveAppletsToRestore(kAppletsToRestoreFile, kRecord).write);
    QFile reader(kAppletsToRestoreFile);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    AppletsToRestore fewer = kRecord;
    fewer.erase("VORIO00000000001");
    ASSERT_EQ(RecordWrite::Written, saveAppletsToRestore(kAppletsToRestoreFile, fewer).write);
    EXPECT_EQ(reader.readAll(), formatAppletsToRestore(kRecord));
    EXPECT_EQ(readAppletsToRestore(kAppletsToRestoreFile).record, fewer);
}

// Saving an empty record removes the file instead of writing an empty one.
TEST_F(AppletsToRestoreFile, NothingLeftRemovesTheFile) {
    ASSERT_EQ(RecordWrite::Written, saveAppletsToRestore(kAppletsToRestoreFile, kRecord).write);
    ASSERT_EQ(RecordWrite::Written, saveAppletsToRestore(kAppletsToRestoreFile, {}).write);
    EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
}

// A missing file reads as an empty record, and a log line naming appletsToRestore is still
// written.
TEST_F(AppletsToRestoreFile, MissingMeansNothingToRestore) {
    DeveloperLog log;
    EXPECT_TRUE(readAppletsToRestore(kAppletsToRestoreFile).record.empty());
    EXPECT_FALSE(log.lines().filter("appletsToRestore").isEmpty());
}

// What stands in the record's place and cannot be read is left there, with the system's reason.
TEST_F(AppletsToRestoreFile, UnreadableGivesTheSystemsReason) {
    // A directory standing in the record's place reads as Unreadable with EISDIR and is left in
    // place. A symlink whose target does not exist reads as Unreadable with ENOENT.
    ASSERT_TRUE(QDir().mkdir(kAppletsToRestoreFile));
    const RecordReading reading = readAppletsToRestore(kAppletsToRestoreFile);
    EXPECT_EQ(reading.read, RecordRead::Unreadable);
    EXPECT_EQ(reading.error, EISDIR);
    EXPECT_TRUE(QFileInfo(kAppletsToRestoreFile).isDir());
    ASSERT_TRUE(
        QFile::link("gone/" + kAppletsToRestoreFile + ".link", kAppletsToRestoreFile + ".link"));
    const RecordReading dangling = readAppletsToRestore(kAppletsToRestoreFile + ".link");
    EXPECT_EQ(dangling.read, RecordRead::Unreadable);
    EXPECT_EQ(dangling.error, ENOENT);
}

// Returns an empty string when the file cannot be opened, so a missing file compares as no bytes.
std::string fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// A save whose bytes do not all reach the disk: a child process may not grow a file beyond
// `limit` bytes, as on a full disk.
struct ShortWriteCase {
    const char* name;
    AppletsToRestore record;  // replacing kRecord
    // The most bytes the child may make a file grow to. The test asserts that the larger record's
    // formatted size is above it, so the save must be cut short.
    qint64 limit;
};

void PrintTo(const ShortWriteCase& row, std::ostream* os) { *os << row.name; }

// What the child tells by its exit status.
enum ChildExit { kSaveFailed = 0, kSaveSucceeded = 1, kNoFileSizeLimit = 2 };

class ShortWrite : public InTemporaryWorkDir<::testing::TestWithParam<ShortWriteCase>> {};

// Only the larger save runs in a forked child, so the file size limit never binds the test
// process. The child's exit status tells whether setrlimit failed or whether the save returned
// Failed. The parent then checks that kRecord's bytes and a single file remain.
TEST_P(ShortWrite, FailsAndLeavesTheOldFileWhole) {
    ASSERT_EQ(RecordWrite::Written, saveAppletsToRestore(kAppletsToRestoreFile, kRecord).write);
    const AppletsToRestore& larger = GetParam().record;
    ASSERT_GT(formatAppletsToRestore(larger).size(), GetParam().limit);

    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Past the limit a write fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = static_cast<rlim_t>(GetParam().limit);
        const rlimit fileSize{limit, limit};
        // The soft and hard limits are both set to limit, so the child cannot raise its own limit.
        if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) ::_exit(kNoFileSizeLimit);
        const RecordWrite write = saveAppletsToRestore(kAppletsToRestoreFile, larger).write;
        ::_exit(write == RecordWrite::Failed ? kSaveFailed : kSaveSucceeded);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    ASSERT_NE(WEXITSTATUS(status), kNoFileSizeLimit) << "the file size limit could not be set";
    EXPECT_EQ(WEXITSTATUS(status), kSaveFailed) << "the short save was told a success";
    // The old file must still hold kRecord's exact bytes, and no partly written file may be left
    // beside it.
    EXPECT_EQ(fileBytes(kAppletsToRestoreFile), formatAppletsToRestore(kRecord).toStdString());
    EXPECT_EQ(QDir().entryList(QDir::Files), QStringList{kAppletsToRestoreFile});
}

// Adds a third serial with one BTC applet, so the formatted record is longer than kRecord's.
AppletsToRestore withOneMoreDevice() {
    AppletsToRestore record = kRecord;
    record["VORIO00000000003"]["f07a35c19e8300534252000042544301"] = {"BTC", "1.0.22"};
    return record;
}

// So many devices that the record passes the save's 16 KiB buffer and goes to the file in one
// write, which the limit cuts in its middle.
AppletsToRestore ofManyDevices() {
    AppletsToRestore record;
    // Creates 400 serials, from "VORIO10000000000" to "VORIO10000000399", each given the applets
    // of kRecord's first entry.
    for (int n = 0; n < 400; ++n)
        record["VORIO" + std::to_string(10000000000 + n)] = kRecord.begin()->second;
    return record;
}

ShortWriteCase cutInItsMiddle(const char* name, AppletsToRestore record) {
    // The limit is half the formatted size: a record that formats to 40000 bytes gets a limit of
    // 20000.
    const qint64 half = formatAppletsToRestore(record).size() / 2;
    return {name, std::move(record), half};
}

// With limit 0 no byte reaches the file, with 100 the write is cut near its start, and the large
// record is cut halfway through its single write.
INSTANTIATE_TEST_SUITE_P(Limits, ShortWrite,
                         ::testing::Values(ShortWriteCase{"nothingWritten", withOneMoreDevice(), 0},
                                           ShortWriteCase{"cutShort", withOneMoreDevice(), 100},
                                           cutInItsMiddle("largeRecord", ofManyDevices())),
                         [](const ::testing::TestParamInfo<ShortWriteCase>& info) {
                             return info.param.name;
                         });

// A save or a removal that the disk cannot make lasting: the data of the new file, the
// directory that holds its name, or the removal of the name fails.
struct SyncFailureCase {
    const char* name;
    SyncCall call;
    AppletsToRestore replacement;  // of kRecord
    RecordWrite write;             // Unsynced: the replacement took the old file's place
};

void PrintTo(const SyncFailureCase& row, std::ostream* os) { *os << row.name; }

class SyncFailure : public InTemporaryWorkDir<::testing::TestWithParam<SyncFailureCase>> {};

// While FailingSync lives, one sync call fails with EIO. The save reports the row's write state
// and EIO, and a log line names the file and EIO's message.
TEST_P(SyncFailure, FailsTheSaveWithTheSystemsReason) {
    ASSERT_EQ(RecordWrite::Written, saveAppletsToRestore(kAppletsToRestoreFile, kRecord).write);
    DeveloperLog log;
    {
        const FailingSync failing(GetParam().call);
        const RecordWriting writing =
            saveAppletsToRestore(kAppletsToRestoreFile, GetParam().replacement);
        EXPECT_EQ(writing.write, GetParam().write);
        EXPECT_EQ(writing.error, EIO);
    }
    EXPECT_FALSE(log.lines()
                     .filter("appletsToRestore: cannot")
                     .filter(kAppletsToRestoreFile)
                     .filter(std::strerror(EIO))
                     .isEmpty())
        << log.lines().join('\n').toStdString();
    // On Unsynced the replacement has already taken the name, so it is what remains; otherwise
    // kRecord stays. An empty result means no file is left at all.
    const AppletsToRestore& left =
        GetParam().write == RecordWrite::Unsynced ? GetParam().replacement : kRecord;
    if (left.empty()) {
        EXPECT_TRUE(QDir().entryList(QDir::Files).isEmpty());
    } else {
        EXPECT_EQ(fileBytes(kAppletsToRestoreFile), formatAppletsToRestore(left).toStdString());
        EXPECT_EQ(QDir().entryList(QDir::Files), QStringList{kAppletsToRestoreFile});
    }
}

AppletsToRestore withoutTheSecondDevice() {
    AppletsToRestore fewer = kRecord;
    fewer.erase("VORIO00000000002");
    return fewer;
}

// Rows where the directory sync fails after the rename or removal has taken effect report
// Unsynced. Rows where the file data or removal sync fails report Failed, and kRecord remains.
INSTANTIATE_TEST_SUITE_P(
    Calls, SyncFailure,
    ::testing::Values(SyncFailureCase{"fileData", SyncCall::FileData, withoutTheSecondDevice(),
                                      RecordWrite::Failed},
                      SyncFailureCase{"directory", SyncCall::Directory, withoutTheSecondDevice(),
                                      RecordWrite::Unsynced},
                      SyncFailureCase{"removal", SyncCall::Removal, {}, RecordWrite::Failed},
                      SyncFailureCase{"directoryAfterTheRemoval",
                                      SyncCall::Directory,
                                      {},
                                      RecordWrite::Unsynced}),
    [](const ::testing::TestParamInfo<SyncFailureCase>& info) { return info.param.name; });

struct BadFileCase {
    const char* name;
    QByteArray bytes;
};

class BadAppletsToRestoreFile : public InTemporaryWorkDir<::testing::TestWithParam<BadFileCase>> {};

// With KeepAside, a malformed file reads as an empty Damaged record, logs "malformed file", and is
// renamed. keptAs equals the plain name that entryList gives, and the kept file holds the original
// bytes exactly.
TEST_P(BadAppletsToRestoreFile, MeansNothingToRestoreAndIsKeptAside) {
    writeFile(GetParam().bytes);
    DeveloperLog log;
    const RecordReading reading =
        readAppletsToRestore(kAppletsToRestoreFile, DamagedRecord::KeepAside);
    EXPECT_TRUE(reading.record.empty());
    EXPECT_EQ(reading.read, RecordRead::Damaged);
    EXPECT_FALSE(log.lines().filter("appletsToRestore: malformed file").isEmpty())
        << log.lines().join('\n').toStdString();
    // Kept whole under another name, so the next record written cannot replace it.
    EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
    const QStringList aside = QDir().entryList({kAppletsToRestoreFile + ".damaged*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(reading.keptAs, aside.front());
    QFile kept(aside.front());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), GetParam().bytes);
}

// Each run that finds a damaged file puts it aside, even where a file has the name its time
// gives; an earlier one is never overwritten. Every name the loads could take is taken first.
TEST_F(AppletsToRestoreFile, DamagedFilesAreKeptWithTheirOwnBytesBesideEveryEarlierOne) {
    // First, every name a ".damaged-" file could get from a millisecond timestamp over the next
    // two seconds is created (about 2000 names), each with its own bytes. A load can then only
    // succeed by finding some other free name.
    const QDateTime start = QDateTime::currentDateTimeUtc();
    const QDateTime end = start.addSecs(2);
    std::map<QString, std::string> earlier;
    for (QDateTime at = start; at < end; at = at.addMSecs(1)) {
        const QString name =
            kAppletsToRestoreFile + ".damaged-" + at.toString(QStringLiteral("yyyyMMddhhmmsszzz"));
        earlier[name] = "earlier file " + name.toStdString();
        writeFile(QByteArray::fromStdString(earlier[name]), name);
    }
    std::vector<std::string> damaged;
    int onTakenNames = 0;
    // Up to 20 damaged files are loaded while still within the two seconds. onTakenNames counts
    // the loads that ended before the deadline, and at least one must have, or no load met a taken
    // name.
    for (int n = 0; n < 20 && QDateTime::currentDateTimeUtc() < end; ++n) {
        damaged.push_back("damaged file " + std::to_string(n));
        writeFile(QByteArray::fromStdString(damaged.back()));
        const RecordReading reading =
            readAppletsToRestore(kAppletsToRestoreFile, DamagedRecord::KeepAside);
        EXPECT_TRUE(reading.record.empty());
        EXPECT_EQ(reading.read, RecordRead::Damaged);
        if (QDateTime::currentDateTimeUtc() < end) ++onTakenNames;
    }
    ASSERT_GT(onTakenNames, 0) << "no load fell on a name taken before it";
    std::vector<std::string> kept;
    // Each ".damaged" file with a pre-made name must still hold its earlier bytes. The rest must
    // be exactly the loaded damaged files, and the total must equal the earlier files plus the
    // loaded ones.
    for (const QString& aside : QDir().entryList({kAppletsToRestoreFile + ".damaged*"})) {
        const auto taken = earlier.find(aside);
        if (taken == earlier.end())
            kept.push_back(fileBytes(aside));
        else
            EXPECT_EQ(fileBytes(aside), taken->second);
    }
    EXPECT_EQ(static_cast<size_t>(QDir().entryList({kAppletsToRestoreFile + ".damaged*"}).size()),
              earlier.size() + damaged.size());
    std::sort(kept.begin(), kept.end());
    std::sort(damaged.begin(), damaged.end());
    EXPECT_EQ(kept, damaged);
    EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
}

// The cases are an empty file, the first 60 bytes of a real record, arbitrary bytes, and a record
// cut just before its last "end". The rest are small files in the line layout that each break one
// rule: an applet before any device, an empty serial, an odd-length AID, a non-hex AID, and an
// applet with no name field.
INSTANTIATE_TEST_SUITE_P(
    Files, BadAppletsToRestoreFile,
    ::testing::Values(
        BadFileCase{"empty", QByteArray()},
        BadFileCase{"truncated", formatAppletsToRestore(kRecord).left(60)},
        BadFileCase{"garbage", QByteArray("\x00\xff\x13 not a record \x7f", 18)},
        BadFileCase{"cutAtALineEnd", formatAppletsToRestore(kRecord).left(
                                         formatAppletsToRestore(kRecord).lastIndexOf("end"))},
        BadFileCase{"appletBeforeAnyDevice",
                    QByteArray("applets to restore 1\napplet\ta0\t1.0.22\tBTC\nend\n")},
        BadFileCase{"deviceWithoutSerial",
                    QByteArray("applets to restore 1\ndevice\t\napplet\ta0\t1.0.22\tBTC\nend\n")},
        BadFileCase{"aidOfOddLength",
                    QByteArray("applets to restore 1\ndevice\tS\napplet\ta00\t1.0.22\tBTC\nend\n")},
        BadFileCase{"aidNotHex",
                    QByteArray("applets to restore 1\ndevice\tS\napplet\tzz\t1.0.22\tBTC\nend\n")},
        BadFileCase{"appletWithoutName",
                    QByteArray("applets to restore 1\ndevice\tS\napplet\ta0\t1.0.22\nend\n")}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

}  // namespace
