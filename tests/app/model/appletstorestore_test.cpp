#include "appletstorestore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <mutex>
#include <optional>

#include "temporaryworkdir.h"

namespace {

const AppletsToRestore kRecord = {
    {"VORIO00000000001",
     {{"a0000006472f0001", {"U2F", "1.0.21"}},
      {"f07a35c19e8300534252000042544301", {"BTC", "1.0.22"}}}},
    {"VORIO00000000002", {{"f07a35c19e8300534252000045544801", {"ETH\tcoin\n%", "1.0.10"}}}},
};

// The developer log lines written meanwhile.
class DeveloperLog {
public:
    DeveloperLog() {
        lines().clear();
        m_previous = qInstallMessageHandler(&DeveloperLog::keep);
    }
    ~DeveloperLog() { qInstallMessageHandler(m_previous); }
    static QStringList& lines() {
        static QStringList all;
        return all;
    }

private:
    static void keep(QtMsgType, const QMessageLogContext&, const QString& message) {
        lines() << message;
    }
    QtMessageHandler m_previous;
};

void writeFile(const QByteArray& bytes) {
    QFile file(kAppletsToRestoreFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class AppletsToRestoreFile : public InTemporaryWorkDir<> {};

TEST_F(AppletsToRestoreFile, ReadsBackWhatWasWritten) {
    ASSERT_TRUE(saveAppletsToRestore(kAppletsToRestoreFile, kRecord));
    EXPECT_EQ(loadAppletsToRestore(kAppletsToRestoreFile), kRecord);
    // Replaced as a whole, no file left beside it.
    AppletsToRestore fewer = kRecord;
    fewer.erase("VORIO00000000002");
    ASSERT_TRUE(saveAppletsToRestore(kAppletsToRestoreFile, fewer));
    EXPECT_EQ(loadAppletsToRestore(kAppletsToRestoreFile), fewer);
    EXPECT_EQ(QDir().entryList(QDir::Files), QStringList{kAppletsToRestoreFile});
}

TEST_F(AppletsToRestoreFile, AReaderOfTheOldFileReadsItWholeAfterASave) {
    ASSERT_TRUE(saveAppletsToRestore(kAppletsToRestoreFile, kRecord));
    QFile reader(kAppletsToRestoreFile);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    AppletsToRestore fewer = kRecord;
    fewer.erase("VORIO00000000001");
    ASSERT_TRUE(saveAppletsToRestore(kAppletsToRestoreFile, fewer));
    EXPECT_EQ(reader.readAll(), formatAppletsToRestore(kRecord));
    EXPECT_EQ(loadAppletsToRestore(kAppletsToRestoreFile), fewer);
}

TEST_F(AppletsToRestoreFile, NothingLeftRemovesTheFile) {
    ASSERT_TRUE(saveAppletsToRestore(kAppletsToRestoreFile, kRecord));
    ASSERT_TRUE(saveAppletsToRestore(kAppletsToRestoreFile, {}));
    EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
}

TEST_F(AppletsToRestoreFile, MissingMeansNothingToRestore) {
    DeveloperLog log;
    EXPECT_TRUE(loadAppletsToRestore(kAppletsToRestoreFile).empty());
    EXPECT_FALSE(log.lines().filter("appletsToRestore").isEmpty());
}

struct BadFileCase {
    const char* name;
    QByteArray bytes;
};

class BadAppletsToRestoreFile : public InTemporaryWorkDir<::testing::TestWithParam<BadFileCase>> {};

TEST_P(BadAppletsToRestoreFile, MeansNothingToRestoreAndIsKeptAside) {
    writeFile(GetParam().bytes);
    DeveloperLog log;
    RecordRead read = RecordRead::Read;
    EXPECT_TRUE(loadAppletsToRestore(kAppletsToRestoreFile, &read).empty());
    EXPECT_EQ(read, RecordRead::Damaged);
    EXPECT_FALSE(log.lines().filter("appletsToRestore: malformed file").isEmpty())
        << log.lines().join('\n').toStdString();
    // Kept whole under another name, so the next record written cannot replace it.
    EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
    const QStringList aside = QDir().entryList({kAppletsToRestoreFile + ".damaged*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(aside.front());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), GetParam().bytes);
}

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
