// The applets a switch to bootloader mode erases come back, whatever happens on the way: replugs,
// a device gone during the re-enumeration or an update, server faults, a failed reinstall, a
// restart of the program, another device in between, a full disk, a switch the device refuses.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appletstorestore.h"
#include "developerlog.h"
#include "directoryinplace.h"
#include "failingsync.h"
#include "firmwareroadfixture.h"
#include "immutablefile.h"
#include "inplaceoffile.h"
#include "lockinanotherprocess.h"
#include "scriptcommands.h"
#include "smalldisk.h"
#include "unreadablefile.h"
#include "vorlanewallet.pb.h"

namespace {

using namespace firmwareroad;

const std::string kNotYetRestored = "log:These applications are not yet restored: ";
const std::string kPlugInAgain = ". Plug your Quorvix device in again to retry.";
const std::string kNotOffered =
    "log:These applications are not offered by the update server and cannot be restored now: ";
const std::string kAppletsUnreadable =
    "log:Could not read the applications on your Quorvix device, so it was not switched to "
    "bootloader mode. Please try again.";
// The lines that tell of the record name its file, whose path is known once a test runs: the
// record's, or the one a damaged record was kept as.
const std::string kRecordPath = "{record}";
const std::string kDamagedPath = "{damaged}";
const std::string kAtTheRecord = " The list is kept in the file: " + kRecordPath;
const std::string kNotRecordedForThisDevice =
    "log:Could not record the applications to restore, so your Quorvix device was not switched "
    "to bootloader mode.";
const std::string kNotRecorded = kNotRecordedForThisDevice + kAtTheRecord;
const std::string kRecordNotUpdated =
    "log:Could not update the list of applications to restore." + kAtTheRecord;
const std::string kRecordUnreadable =
    "log:Could not read the list of applications to restore." + kAtTheRecord;
const std::string kRecordDamaged =
    "log:Could not read the list of applications to restore. The list is kept in the file: " +
    kDamagedPath;
const std::string kInUse =
    ". It is in use by another copy of the program, which holds " + kRecordPath + ".lock.";
const std::string kUninstallRefused =
    "log:The application was not uninstalled, as the list of applications to restore may still "
    "name it." +
    kAtTheRecord;

// A line that tells of the record with the system's reason for its failure.
std::string because(const std::string& line, int error) {
    return line + ". The system says: " + std::strerror(error) + ".";
}

void fillIn(std::string& line, const std::string& name, const QString& path) {
    const std::string absolute = QDir::current().absoluteFilePath(path).toStdString();
    for (auto at = line.find(name); at != std::string::npos; at = line.find(name, at))
        line.replace(at, name.size(), absolute);
}

// The line as the program in the current directory tells it.
std::string told(std::string line) {
    fillIn(line, kRecordPath, kAppletsToRestoreFile);
    const QStringList damaged =
        QDir().entryList({kAppletsToRestoreFile + ".damaged*"}, QDir::Files, QDir::Name);
    if (!damaged.isEmpty()) fillIn(line, kDamagedPath, damaged.back());
    return line;
}

std::vector<std::string> told(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) out.push_back(told(line));
    return out;
}
const std::string kUninstallFailed = "log:deleteScript error, please try again.";
const std::string kAppListFailed =
    "log:Could not get the list of applications from the update server.";

// The commands that read the applet list and the BTC applet's version.
const std::string kAppletListRead = "80cb800005dfff028106";
const std::string kBtcSelect = "00a4040010" + kBtc;

using Applets = std::map<vorsim::Bytes, uint32_t>;
const Applets kHeldBeforeTheSwitch = {{bytesOf(kU2f), 0x01000201}, {bytesOf(kBtc), 0x01000201}};

const std::string kOtherSerial = "VORIO00000000002";

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The record and whatever a save may have left beside it; its lock file stays.
QStringList recordFiles() {
    QStringList files = QDir().entryList({kAppletsToRestoreFile + "*"}, QDir::Files);
    files.removeOne(kAppletsToRestoreFile + ".lock");
    return files;
}

std::vector<std::string> scriptRequests(vorsim::SimUpdateServer& server) {
    std::vector<std::string> asked;
    for (const auto& r : server.requests().of<vorlanewallet::ScriptRequest>(SimMethod::getScript))
        asked.push_back(r.appletid() + " " + r.appleversion());
    return asked;
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Another device's record of ETH to restore, in place before the program starts; its bytes.
QByteArray writeAnotherDevicesRecord() {
    const QByteArray record = formatAppletsToRestore({{kOtherSerial, {{kEth, {"ETH", "1.0.10"}}}}});
    writeBytes(kAppletsToRestoreFile, record);
    return record;
}

// The damaged records the program puts aside instead of reading or overwriting them.
QStringList damagedRecordsKeptAside() {
    return QDir().entryList({kAppletsToRestoreFile + ".damaged*"}, QDir::Files);
}

// A record far larger than any the program writes, well formed all the same.
QByteArray oversizedRecord() {
    AppletsToRestore record;
    for (int i = 0; i < 20000; ++i)
        record["VORIO" + std::to_string(10000000000 + i)][kBtc] = {"BTC", "1.0.22"};
    return formatAppletsToRestore(record);
}

class AppletRecovery : public FirmwareRoad {
public:
    AppletListModel& model() { return *m_model; }
    vorsim::SimToken& token() { return *m_token; }
    vorsim::SimUpdateServer& server() { return *m_server; }
    Timeline& timeline() { return m_timeline; }
    using FirmwareRoad::buildRows;
    using FirmwareRoad::reenumerate;
    using FirmwareRoad::rowOf;
    using FirmwareRoad::startVerifiedWithRows;
    using FirmwareRoad::switchRefused;
    using FirmwareRoad::switchToBootloader;
    using FirmwareRoad::tokenRecord;
    using FirmwareRoad::waitFor;
    using FirmwareRoad::waitForEvent;
    using FirmwareRoad::waitForWorkflows;

    // The device verified with its rows over another device's record; the record's bytes.
    QByteArray startWithAnotherDevicesRecord() {
        const QByteArray record = writeAnotherDevicesRecord();
        startVerifiedWithRows();
        clearRecords();
        return record;
    }

    // The device is back on the bus (by itself or plugged again): the main window verifies it,
    // and in normal mode builds the rows.
    void verifyOnReturn(size_t insertsBefore) {
        ASSERT_TRUE(waitForEvent("insert:true:false", insertsBefore + 1))
            << dump(m_timeline.events());
        ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
        const size_t verified = m_timeline.count("verifying:false");
        m_model->verifyDeviceThread();
        ASSERT_TRUE(waitForEvent("verifying:false", verified + 1)) << dump(m_timeline.events());
        // The verification's busy state ends before the page takes a click.
        ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
        if (!m_model->isBootLoader()) buildRows();
    }

    void replug() {
        const size_t inserts = m_timeline.count("insert:true:false");
        const size_t gone = m_timeline.count("insert:false:false");
        m_token->unplug();
        ASSERT_TRUE(waitForEvent("insert:false:false", gone + 1)) << dump(m_timeline.events());
        m_token->plug();
        verifyOnReturn(inserts);
    }

    // The device in use is unplugged and `next` plugged again in its place.
    void plugInstead(const std::shared_ptr<vorsim::SimToken>& next) {
        const size_t gone = m_timeline.count("insert:false:false");
        m_token->unplug();
        ASSERT_TRUE(waitForEvent("insert:false:false", gone + 1)) << dump(m_timeline.events());
        const size_t inserts = m_timeline.count("insert:true:false");
        m_token = next;
        m_token->plug();
        verifyOnReturn(inserts);
    }

    // The device, unplugged during a workflow and seen gone once it ended, is plugged again.
    void plugBack() {
        ASSERT_TRUE(waitFor([&] {
            const auto announced = m_timeline.startingWith("insert:");
            return !announced.empty() && announced.back() == "insert:false:false";
        })) << dump(m_timeline.events());
        const size_t inserts = m_timeline.count("insert:true:false");
        m_token->plug();
        verifyOnReturn(inserts);
    }

    // The update started on the bootloader firmware page, as far as the device's restart.
    void updateFirmware() {
        const int plugs = m_token->plugCount();
        m_model->cosUpdateScriptThread();
        ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
        ASSERT_TRUE(m_timeline.has("cosSucceeded")) << dump(m_timeline.events());
        ASSERT_TRUE(m_token->waitPlugged(TokenMode::Normal, plugs + 1, kReplugBound));
    }

    // An update that fails, on the bootloader firmware page.
    void updateFails() {
        const size_t failed = m_timeline.count("cosFailed");
        m_model->cosUpdateScriptThread();
        ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
        ASSERT_EQ(m_timeline.count("cosFailed"), failed + 1) << dump(m_timeline.events());
    }

    // The program is closed and started again; the device stays plugged.
    void restart() {
        ASSERT_TRUE(m_model->waitForWorkers(std::chrono::seconds(30)));
        m_tester.reset();
        m_model.reset();
        const size_t inserts = m_timeline.count("insert:true:false");
        m_model = std::make_unique<AppletListModel>();
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_timeline.watch(*m_model);
        m_model->key().monitorThread();
        verifyOnReturn(inserts);
    }

    // The program in use and `other`, another copy of it in the same folder, change places;
    // the timeline follows the one in use, and `idle` the other.
    void takeTurn(std::unique_ptr<AppletListModel>& other, Timeline& idle) {
        ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
        for (QObject* sender :
             {static_cast<QObject*>(m_model.get()), static_cast<QObject*>(&m_model->key())})
            QObject::disconnect(sender, nullptr, &m_timeline, nullptr);
        for (QObject* sender :
             {static_cast<QObject*>(other.get()), static_cast<QObject*>(&other->key())})
            QObject::disconnect(sender, nullptr, &idle, nullptr);
        m_tester.reset();
        std::swap(m_model, other);
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_timeline.clear();
        idle.clear();
        m_timeline.watch(*m_model);
        idle.watch(*other);
    }
    // The token leaves, seen by the program in use and by the idle one: a device that comes
    // next is one each sees arrive.
    void unplugSeenByBoth(vorsim::SimToken& token, const Timeline& idle) {
        token.unplug();
        const auto gone = [](const Timeline& t) {
            const auto announced = t.startingWith("insert:");
            return !announced.empty() && announced.back() == "insert:false:false";
        };
        ASSERT_TRUE(waitFor([&] { return gone(m_timeline) && gone(idle); }))
            << dump(m_timeline.events()) << "idle:\n"
            << dump(idle.events());
    }

    // The program's directory becomes a small disk of its own, before the program starts.
    void moveToASmallDisk() {
        m_smallDisk = std::make_unique<SmallDisk>(QDir::current().filePath("small"));
        if (!m_smallDisk->held())
            GTEST_SKIP() << "no full disk can be made here: " << m_smallDisk->why().toStdString();
        ASSERT_TRUE(QFile::copy("ip_config.info", m_smallDisk->path() + "/ip_config.info"));
        ASSERT_TRUE(QDir::setCurrent(m_smallDisk->path()));
    }
    SmallDisk& disk() { return *m_smallDisk; }
    // The disk fills up the moment the user is told a line holding `text`, on the thread that
    // tells it, so that what that thread writes next finds no room.
    void fillTheDiskWhenTold(const QString& text) {
        QObject::connect(
            &m_model->key(), &CVorKey::changeLogText, m_model.get(),
            [this, text](const QString& line) {
                if (line.contains(text) && m_diskFill == DiskFill::NotYet)
                    m_diskFill = m_smallDisk->fill() ? DiskFill::Full : DiskFill::Failed;
            },
            Qt::DirectConnection);
    }
    bool diskFilled() const { return m_diskFill == DiskFill::Full; }

    // The user uninstalls an applet on the applet page; done or refused.
    void uninstall(const std::string& aid, const QString& version, const QString& name) {
        const std::string done = "log:" + name.toStdString() + " application has been uninstalled.";
        m_model->deleteScriptThread(QString::fromStdString(aid), version, name);
        ASSERT_TRUE(waitFor([&] {
            return m_timeline.has(done) || m_timeline.has(kUninstallFailed);
        })) << dump(m_timeline.events());
        ASSERT_TRUE(waitFor([&] {
            const auto busy = m_timeline.startingWith("busy:");
            return busy.back() == "busy:false";
        })) << dump(m_timeline.events());
    }

    void setAllMethods(const vorsim::SimMethodControl& control) {
        for (size_t m = 0; m < vorsim::kSimMethodCount; ++m)
            m_server->controls().set(static_cast<vorsim::SimMethod>(m), control);
    }

    // The device in normal mode holding `applets`, the workflows ended and nothing switching.
    void expectSettledWith(const Applets& applets) {
        const vorsim::TokenState state = m_token->state();
        EXPECT_EQ(state.mode, TokenMode::Normal);
        EXPECT_EQ(state.applets, applets);
        const auto busy = m_timeline.startingWith("busy:");
        ASSERT_FALSE(busy.empty());
        EXPECT_EQ(busy.back(), "busy:false") << dump(m_timeline.events());
        EXPECT_FALSE(m_model->key().isSwitching());
    }

    void expectEveryAppletBack() {
        expectSettledWith({{bytesOf(kU2f), 0x01000201}, {bytesOf(kBtc), 0x01000202}});
        EXPECT_TRUE(m_timeline.has("recovering:U2F")) << dump(m_timeline.events());
        EXPECT_TRUE(m_timeline.has("recovering:BTC")) << dump(m_timeline.events());
        EXPECT_EQ(rowOf(kBtc).value("keyNewVersion").toString(), QString("1.0.22"));
        EXPECT_EQ(rowOf(kU2f).value("keyNewVersion").toString(), QString("1.0.21"));
        EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile)) << dump(m_timeline.events());
    }

    // A switch refused before the device was sent anything: its applets are where they were.
    void expectNothingSwitched() {
        expectSettledWith(kHeldBeforeTheSwitch);
        EXPECT_TRUE(m_timeline.has("operator:false")) << dump(m_timeline.events());
        const std::vector<std::string> record = tokenRecord();
        EXPECT_EQ(std::count(record.begin(), record.end(), "switch"), 0);
        EXPECT_TRUE(m_timeline.startingWith("recovering:").empty()) << dump(m_timeline.events());
    }

private:
    enum class DiskFill { NotYet, Full, Failed };
    std::unique_ptr<SmallDisk> m_smallDisk;
    std::atomic<DiskFill> m_diskFill{DiskFill::NotYet};
};

void refuse(vorsim::SimUpdateServer& server, vorsim::SimMethod method, int passFirst = 0) {
    vorsim::SimMethodControl control;
    control.forcedCode = "000100";
    control.passFirst = passFirst;
    server.controls().set(method, control);
}

vorsim::SimMethodControl transportFailure() {
    vorsim::SimMethodControl down;
    down.transportFailure = true;
    return down;
}

// The server starts offering BTC 1.0.23.
void publishNewerBtc(vorsim::SimUpdateServer& server) {
    vorsim::SimCatalogue offer = server.catalogue();
    offer.applets[0].versions.push_back({"1.0.23", "1700", "Newer", "Newer"});
    server.setCatalogue(offer);
}

// On the bootloader page, the device leaves at a line of the update scripts (the bootloader
// script's lines come first) and comes back in bootloader mode; the next update succeeds.
void goneAtScriptLine(AppletRecovery& r, int line) {
    r.reenumerate();
    const size_t inserts = r.timeline().count("insert:true:false");
    r.token().unplugAtLine(line, std::chrono::milliseconds(100));
    r.updateFails();
    r.verifyOnReturn(inserts);
    r.updateFirmware();
    r.reenumerate();
}

// The server fails when Start is pressed on the bootloader page; the user replugs and retries.
void failsAtStart(AppletRecovery& r, const std::function<void()>& serverFault) {
    r.reenumerate();
    serverFault();
    r.updateFails();
    r.server().controls().reset();
    r.replug();
    r.updateFirmware();
    r.reenumerate();
}

const std::vector<std::string> kFirmwareNotHad = {
    "log:Could not get the firmware update from the server.",
    "log:cosUpdateScript error, please try again."};

using Road = std::function<void(AppletRecovery&)>;

struct RecoveryCase {
    const char* name;
    // From the verified device with its rows to the device back in normal mode with the rows
    // built.
    Road road;
    // User log lines seen on the way; no other line says an applet is not yet restored.
    std::vector<std::string> logLines;
    // What the token holds at the end, and what the record and the timeline say.
    Road end = [](AppletRecovery& r) { r.expectEveryAppletBack(); };
    // The program's directory is a disk of 1 MiB.
    bool onASmallDisk = false;
};

void PrintTo(const RecoveryCase& row, std::ostream* os) { *os << row.name; }

// The firmware page's switch to bootloader mode, confirmed on the device, then the road.
Road afterSwitch(Road road) {
    return [road](AppletRecovery& r) {
        r.switchToBootloader();
        road(r);
    };
}

// The switch, while the device answers `status` once to the command that starts with `hexPrefix`.
Road switchWhileUnreadable(const std::string& hexPrefix, uint16_t status) {
    return [hexPrefix, status](AppletRecovery& r) {
        r.token().forceStatus(hexPrefix, status, 1);
        r.switchRefused();
    };
}

void nothingSwitchedNorRecorded(AppletRecovery& r) {
    r.expectNothingSwitched();
    EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
}

// After the firmware update the device leaves at a line of the reinstallation's scripts and is
// plugged again.
Road goneAtReinstallLine(int line) {
    return [line](AppletRecovery& r) {
        r.reenumerate();
        r.updateFirmware();
        r.token().unplugAtLine(line);
        r.reenumerate();
        r.plugBack();
    };
}

// The road to the bootloader page and back through a firmware update.
void firmwareRoad(AppletRecovery& r) {
    r.reenumerate();
    r.updateFirmware();
    r.reenumerate();
}

// The record of applets all back cannot be removed (it is made immutable, which needs rights
// the process may lack); the user then uninstalls BTC, the record still held when
// `heldAtTheUninstall`, and starts the program again.
RecoveryCase recordNotReplaceableThenUninstallAndRestart(const char* name,
                                                         bool heldAtTheUninstall) {
    return RecoveryCase{
        name, afterSwitch([heldAtTheUninstall](AppletRecovery& r) {
            r.reenumerate();
            r.updateFirmware();
            ImmutableFile locked(kAppletsToRestoreFile);
            if (!locked.held()) GTEST_SKIP() << "files cannot be made immutable here";
            r.reenumerate();
            if (!heldAtTheUninstall) locked.release();
            r.uninstall(kBtc, "1.0.22", "BTC");
            locked.release();
            r.restart();
        }),
        heldAtTheUninstall
            ? std::vector<std::string>{because(kRecordNotUpdated, EPERM),
                                       because(kUninstallRefused, EPERM), kUninstallFailed}
            : std::vector<std::string>{because(kRecordNotUpdated, EPERM)},
        [heldAtTheUninstall](AppletRecovery& r) {
            // The uninstall the stale record would undo at the restart is refused, and the user
            // told again.
            if (heldAtTheUninstall) {
                r.expectSettledWith({{bytesOf(kU2f), 0x01000201}, {bytesOf(kBtc), 0x01000202}});
                EXPECT_EQ(r.timeline().count(told(because(kRecordNotUpdated, EPERM))), 2u);
            } else {
                r.expectSettledWith({{bytesOf(kU2f), 0x01000201}});
            }
            EXPECT_EQ(r.timeline().count("recovering:BTC"), 1u);
            EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
        }};
}

class RecoveryRoad : public AppletRecovery, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryRoad, EndsAsTheUserWasTold) {
    if (GetParam().onASmallDisk) {
        moveToASmallDisk();
        if (IsSkipped() || HasFatalFailure()) return;
    }
    startVerifiedWithRows();  // U2F and BTC held, both at 1.0.21
    clearRecords();

    GetParam().road(*this);
    if (IsSkipped()) return;
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    const std::vector<std::string> lines = told(GetParam().logLines);
    for (const std::string& line : lines)
        EXPECT_TRUE(waitForEvent(line)) << line << "\n" << dump(m_timeline.events());
    for (const std::string& line : m_timeline.startingWith(kNotYetRestored))
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
            << line << "\n"
            << dump(m_timeline.events());
    GetParam().end(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Road, RecoveryRoad,
    ::testing::Values(
        RecoveryCase{"plainRoad", afterSwitch(firmwareRoad), {}},
        RecoveryCase{"replugOnTheBootloaderPage",
                     afterSwitch([](AppletRecovery& r) {
                         r.reenumerate();
                         r.replug();
                         r.updateFirmware();
                         r.reenumerate();
                     }),
                     {}},
        RecoveryCase{"goneDuringTheReenumerationBackInTime",
                     afterSwitch([](AppletRecovery& r) {
                         r.token().unplug();
                         r.model().switchingEnumThread();
                         ASSERT_TRUE(r.waitForEvent("switching:true", 2));
                         r.token().plug();
                         ASSERT_TRUE(r.waitForWorkflows());
                         ASSERT_TRUE(r.timeline().has("bootloader:true"));
                         r.updateFirmware();
                         r.reenumerate();
                     }),
                     {}},
        // The listing gives up after its full bound: this road takes half a minute.
        RecoveryCase{"goneDuringTheReenumerationBackTooLate",
                     afterSwitch([](AppletRecovery& r) {
                         r.token().unplug();
                         r.reenumerate();
                         ASSERT_TRUE(
                             r.timeline().has("log:SwitchingEnum error, please try again."));
                         r.plugBack();
                         r.updateFirmware();
                         r.reenumerate();
                     }),
                     {}},
        RecoveryCase{"goneAtLineSixOfTheBootloaderScript",
                     afterSwitch([](AppletRecovery& r) { goneAtScriptLine(r, 6); }),
                     {}},
        RecoveryCase{"goneAtLineSevenOfTheFirmwareScript",
                     afterSwitch([](AppletRecovery& r) {
                         refuse(r.server(), vorsim::SimMethod::getBootloaderScript);
                         goneAtScriptLine(r, 7);
                     }),
                     {}},
        RecoveryCase{"serverDownWhenTheUpdateStarts", afterSwitch([](AppletRecovery& r) {
                         failsAtStart(r, [&] { r.setAllMethods(transportFailure()); });
                     }),
                     kFirmwareNotHad},
        RecoveryCase{"firmwareScriptRefused", afterSwitch([](AppletRecovery& r) {
                         failsAtStart(r,
                                      [&] { refuse(r.server(), vorsim::SimMethod::getCosScript); });
                     }),
                     kFirmwareNotHad},
        RecoveryCase{"goneDuringTheFirstReinstall",
                     afterSwitch(goneAtReinstallLine(2)),
                     {kNotYetRestored + "U2F, BTC" + kPlugInAgain}},
        RecoveryCase{"serverDownDuringTheReinstall",
                     afterSwitch([](AppletRecovery& r) {
                         r.reenumerate();
                         r.updateFirmware();
                         r.server().controls().set(vorsim::SimMethod::getScript,
                                                   transportFailure());
                         r.reenumerate();
                         r.server().controls().reset();
                         r.replug();
                     }),
                     {kNotYetRestored + "U2F, BTC" + kPlugInAgain}},
        RecoveryCase{"restartOnTheBootloaderPage",
                     afterSwitch([](AppletRecovery& r) {
                         r.reenumerate();
                         r.restart();
                         r.updateFirmware();
                         r.reenumerate();
                     }),
                     {}},
        RecoveryCase{"switchBackAfterARestart",
                     afterSwitch([](AppletRecovery& r) {
                         r.reenumerate();
                         r.restart();
                         const int plugs = r.token().plugCount();
                         r.model().convertScriptThread(false);
                         ASSERT_TRUE(r.waitForEvent("converted", 2));
                         ASSERT_TRUE(
                             r.token().waitPlugged(TokenMode::Normal, plugs + 1, kReplugBound));
                         r.reenumerate();
                         // The firmware was not updated: BTC comes back at the newest
                         // version all the same, and the firmware is updated by
                         // another road.
                     }),
                     {}},
        // The row building before the switch could not read BTC's version: the
        // switch reads the applets again.
        RecoveryCase{"versionReadFailedInTheLastRowBuilding",
                     [](AppletRecovery& r) {
                         r.token().forceStatus(kBtcSelect, 0x6A82, 1);
                         r.buildRows();
                         r.switchToBootloader();
                         firmwareRoad(r);
                     },
                     {}},
        RecoveryCase{"appletUnreadableAtTheSwitch",
                     switchWhileUnreadable(kBtcSelect, 0x6A82),
                     {kAppletsUnreadable, kSwitchFailed},
                     nothingSwitchedNorRecorded},
        RecoveryCase{"listUnreadableAtTheSwitch",
                     switchWhileUnreadable(kAppletListRead, 0x6F00),
                     {kAppletsUnreadable, kSwitchFailed},
                     nothingSwitchedNorRecorded},
        // The device switched, but its answer never came: the page re-enumerates
        // all the same and finds it in bootloader mode.
        RecoveryCase{"switchAnswerLost",
                     [](AppletRecovery& r) {
                         const int plugs = r.token().plugCount();
                         r.token().loseAnswerAtLine(1);
                         r.model().convertScriptThread(true);
                         ASSERT_TRUE(r.waitForEvent(kSwitchFailed));
                         ASSERT_TRUE(
                             r.token().waitPlugged(TokenMode::Bootloader, plugs + 1, kReplugBound));
                         r.reenumerate();
                         ASSERT_TRUE(r.timeline().has("bootloader:true"));
                         r.updateFirmware();
                         r.reenumerate();
                     },
                     {}},
        RecoveryCase{"recordUnwritable",
                     [](AppletRecovery& r) {
                         ASSERT_TRUE(QDir().mkpath(kAppletsToRestoreFile + "/held"));
                         r.switchRefused();
                     },
                     {because(kNotRecorded, EISDIR), kSwitchFailed},
                     [](AppletRecovery& r) { r.expectNothingSwitched(); }},
        recordNotReplaceableThenUninstallAndRestart("recordNotReplaceableThenUninstallAndRestart",
                                                    false),
        recordNotReplaceableThenUninstallAndRestart("recordNotReplaceableThroughAnUninstall", true),
        // The server's applet list fails when the device, gone during the reinstall, is back.
        RecoveryCase{"appletListFailsWhenTheDeviceIsBack",
                     afterSwitch([](AppletRecovery& r) {
                         r.reenumerate();
                         r.updateFirmware();
                         r.token().unplugAtLine(2);
                         r.reenumerate();
                         r.server().controls().set(vorsim::SimMethod::getAppVersion,
                                                   transportFailure());
                         r.plugBack();
                     }),
                     {kNotYetRestored + "U2F, BTC" + kPlugInAgain, kAppListFailed}},
        // The list read on the bootloader page offers a newer BTC; the server is unreachable at
        // the re-enumeration.
        RecoveryCase{
            "appletListUnreachableAtTheReenumeration",
            afterSwitch([](AppletRecovery& r) {
                r.reenumerate();
                publishNewerBtc(r.server());
                r.replug();
                r.updateFirmware();
                r.server().controls().set(vorsim::SimMethod::getAppVersion, transportFailure());
                r.reenumerate();
            }),
            {},
            [](AppletRecovery& r) {
                r.expectSettledWith({{bytesOf(kU2f), 0x01000201}, {bytesOf(kBtc), 0x01000203}});
                EXPECT_EQ(scriptRequests(r.server()),
                          (std::vector<std::string>{kU2f + " 1.0.21", kBtc + " 1.0.23"}));
                EXPECT_EQ(r.rowOf(kBtc).value("serverNewVersion").toString(), QString("1.0.23"));
                EXPECT_EQ(r.rowOf(kBtc).value("keyNewVersion").toString(), QString("1.0.23"));
                EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
            }},
        // U2F's install script comes first, whole; then BTC's.
        RecoveryCase{"goneDuringTheSecondReinstall",
                     afterSwitch(goneAtReinstallLine(
                         static_cast<int>(
                             vorsim::script::installScript(bytesOf(kU2f), 0x01000201, 900).size()) +
                         2)),
                     {kNotYetRestored + "BTC" + kPlugInAgain}},
        // Damaged while the program was closed on the bootloader page.
        RecoveryCase{"damagedRecord",
                     afterSwitch([](AppletRecovery& r) {
                         r.reenumerate();
                         ASSERT_TRUE(r.model().waitForWorkers(std::chrono::seconds(30)));
                         writeBytes(kAppletsToRestoreFile, "\x13 not a record \x7f");
                         r.restart();
                         r.updateFirmware();
                         r.reenumerate();
                     }),
                     {kRecordDamaged},
                     [](AppletRecovery& r) {
                         r.expectSettledWith({});
                         EXPECT_TRUE(r.timeline().startingWith("recovering:").empty());
                         const QStringList aside = damagedRecordsKeptAside();
                         ASSERT_EQ(aside.size(), 1);
                         EXPECT_EQ(fileBytes(aside.front()), QByteArray("\x13 not a record \x7f"));
                         EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
                     }},
        // The server stops offering U2F while the device is in bootloader mode.
        RecoveryCase{"appletNotOffered",
                     afterSwitch([](AppletRecovery& r) {
                         r.reenumerate();
                         vorsim::SimCatalogue offer = r.server().catalogue();
                         offer.applets.erase(offer.applets.begin() + 2);  // U2F
                         r.server().setCatalogue(offer);
                         r.replug();
                         r.updateFirmware();
                         r.reenumerate();
                         r.replug();
                     }),
                     {kNotOffered + "U2F."},
                     [](AppletRecovery& r) {
                         r.expectSettledWith({{bytesOf(kBtc), 0x01000202}});
                         EXPECT_EQ(r.timeline().count(kNotOffered + "U2F."), 2u);
                         EXPECT_EQ(r.timeline().count("recovering:U2F"), 0u);
                         const AppletsToRestore kept =
                             readAppletsToRestore(kAppletsToRestoreFile).record;
                         ASSERT_EQ(kept.size(), 1u);
                         EXPECT_EQ(kept.begin()->second.count(kU2f), 1u);
                     }},
        // A newer BTC is published while the device waits on the bootloader page.
        RecoveryCase{
            "newerVersionPublishedOnTheBootloaderPage",
            afterSwitch(
                [](AppletRecovery& r) {
                    r.reenumerate();
                    publishNewerBtc(r.server());
                    r.updateFirmware();
                    r.reenumerate();
                }),
            {},
            [](AppletRecovery& r) {
                r.expectSettledWith({{bytesOf(kU2f), 0x01000201}, {bytesOf(kBtc), 0x01000203}});
                EXPECT_EQ(scriptRequests(r.server()),
                          (std::vector<std::string>{kU2f + " 1.0.21", kBtc + " 1.0.23"}));
                EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
            }},
        // The disk is full once the switch scripts are written.
        RecoveryCase{"diskFullAtTheSwitch",
                     [](AppletRecovery& r) {
                         const DeveloperLog log;
                         r.fillTheDiskWhenTold("Your device is switching..");
                         r.switchRefused();
                         ASSERT_TRUE(r.diskFilled());
                         // The system's reason, for the developer.
                         EXPECT_FALSE(log.lines()
                                          .filter("appletsToRestore: cannot write")
                                          .filter(std::strerror(ENOSPC))
                                          .isEmpty())
                             << log.lines().join('\n').toStdString();
                     },
                     {because(kNotRecorded, ENOSPC), kSwitchFailed},
                     [](AppletRecovery& r) {
                         r.expectNothingSwitched();
                         EXPECT_TRUE(recordFiles().isEmpty())
                             << recordFiles().join(' ').toStdString();
                     },
                     true},
        // The server refuses BTC's script, so the record is to keep BTC alone; the disk is
        // full from that refusal on.
        RecoveryCase{"diskFullDuringAPartialRecovery",
                     afterSwitch(
                         [](AppletRecovery& r) {
                             r.reenumerate();
                             r.updateFirmware();
                             const std::string recorded =
                                 fileBytes(kAppletsToRestoreFile).toStdString();
                             ASSERT_FALSE(recorded.empty());
                             refuse(r.server(), vorsim::SimMethod::getScript, 1);
                             r.fillTheDiskWhenTold("Install Script missing");
                             r.reenumerate();
                             ASSERT_TRUE(r.diskFilled());
                             EXPECT_EQ(fileBytes(kAppletsToRestoreFile).toStdString(), recorded);
                             EXPECT_EQ(recordFiles(), QStringList{kAppletsToRestoreFile});
                             r.disk().free();
                             r.server().controls().reset();
                             r.restart();
                         }),
                     {because(kRecordNotUpdated, ENOSPC), kNotYetRestored + "BTC" + kPlugInAgain},
                     [](AppletRecovery& r) { r.expectEveryAppletBack(); },
                     true}),
    [](const ::testing::TestParamInfo<RecoveryCase>& info) { return info.param.name; });

// The program starts with a record already on disk, from an earlier run.
struct RecordAtStartCase {
    const char* name;
    vorsim::TokenOptions token;
    QByteArray (*record)();
    std::vector<std::string> logLines;
    Road end;
};

void PrintTo(const RecordAtStartCase& row, std::ostream* os) { *os << row.name; }

const std::string kSerial = "VORIO00000000001";

vorsim::TokenOptions holding(const Applets& applets) {
    vorsim::TokenOptions options = genuineToken();
    options.state.applets = applets;
    return options;
}

vorsim::TokenOptions inBootloaderMode() {
    vorsim::TokenOptions options = holding({});
    options.state.mode = TokenMode::Bootloader;
    return options;
}

QByteArray olderRecord() {
    return formatAppletsToRestore(
        {{kSerial, {{kU2f, {"U2F", "1.0.21"}}, {kBtc, {"BTC", "1.0.21"}}}}});
}

QByteArray cutRecord() { return olderRecord().left(olderRecord().size() - 4); }

QByteArray garbage() { return QByteArray("\x00\xff\x13 not a record \x7f", 18); }

void expectKeptAsideUnread(AppletRecovery& r, const QByteArray& record) {
    const QStringList aside = damagedRecordsKeptAside();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(fileBytes(aside.front()), record);
    EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
    EXPECT_TRUE(scriptRequests(r.server()).empty());
}

class RecordAtStart : public AppletRecovery,
                      public ::testing::WithParamInterface<RecordAtStartCase> {};

TEST_P(RecordAtStart, IsReadAsTheUserWasTold) {
    writeBytes(kAppletsToRestoreFile, GetParam().record());
    start(GetParam().token);
    verify();
    if (!m_model->isBootLoader()) buildRows();
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    for (const std::string& line : told(GetParam().logLines))
        EXPECT_TRUE(waitForEvent(line)) << line << "\n" << dump(m_timeline.events());
    GetParam().end(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordAtStart,
    ::testing::Values(
        // Only what the device lacks is installed, at the server's newest version.
        RecordAtStartCase{
            "heldAppletLeavesAndTheNewestIsAsked",
            holding({{bytesOf(kU2f), 0x01000201}}),
            olderRecord,
            {},
            [](AppletRecovery& r) {
                EXPECT_EQ(scriptRequests(r.server()), std::vector<std::string>{kBtc + " 1.0.22"});
                EXPECT_EQ(r.timeline().startingWith("recovering:"),
                          std::vector<std::string>{"recovering:BTC"});
                r.expectSettledWith({{bytesOf(kU2f), 0x01000201}, {bytesOf(kBtc), 0x01000202}});
                EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
            }},
        RecordAtStartCase{"bootloaderModeWaitsForNormalMode",
                          inBootloaderMode(),
                          olderRecord,
                          {},
                          [](AppletRecovery& r) {
                              EXPECT_TRUE(scriptRequests(r.server()).empty());
                              EXPECT_TRUE(r.timeline().startingWith(kNotYetRestored).empty())
                                  << dump(r.timeline().events());
                              EXPECT_EQ(fileBytes(kAppletsToRestoreFile), olderRecord());
                          }},
        RecordAtStartCase{"garbageIsKeptAside",
                          holding({}),
                          garbage,
                          {kRecordDamaged},
                          [](AppletRecovery& r) { expectKeptAsideUnread(r, garbage()); }},
        RecordAtStartCase{"cutRecordIsKeptAside",
                          holding({}),
                          cutRecord,
                          {kRecordDamaged},
                          [](AppletRecovery& r) { expectKeptAsideUnread(r, cutRecord()); }},
        RecordAtStartCase{"oversizedRecordIsKeptAside",
                          holding({}),
                          oversizedRecord,
                          {kRecordDamaged},
                          [](AppletRecovery& r) { expectKeptAsideUnread(r, oversizedRecord()); }}),
    [](const ::testing::TestParamInfo<RecordAtStartCase>& info) { return info.param.name; });

TEST_F(AppletRecovery, AFailedReinstallIsRetriedAtEachPlugUntilItSucceeds) {
    startVerifiedWithRows();
    clearRecords();
    switchToBootloader();
    reenumerate();
    updateFirmware();

    // U2F comes back; every BTC install script is refused until the server mends.
    refuse(*m_server, vorsim::SimMethod::getScript, 1);
    reenumerate();
    const std::string btcLeft = kNotYetRestored + "BTC" + kPlugInAgain;
    EXPECT_EQ(m_timeline.count(btcLeft), 1u) << dump(m_timeline.events());
    replug();
    EXPECT_EQ(m_timeline.count(btcLeft), 2u) << dump(m_timeline.events());
    EXPECT_EQ(m_timeline.count("recovering:U2F"), 1u);
    EXPECT_EQ(m_timeline.count("recovering:BTC"), 2u);

    m_server->controls().reset();
    replug();
    EXPECT_EQ(m_timeline.count("recovering:BTC"), 3u);
    EXPECT_EQ(m_timeline.count(btcLeft), 2u);
    expectEveryAppletBack();
}

TEST_F(AppletRecovery, AnotherDeviceNeitherGetsNorTouchesTheApplets) {
    startVerifiedWithRows();
    clearRecords();
    switchToBootloader();
    reenumerate();
    QFile record(kAppletsToRestoreFile);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray kept = record.readAll();
    record.close();

    const std::shared_ptr<vorsim::SimToken> first = m_token;
    const size_t gone = m_timeline.count("insert:false:false");
    first->unplug();
    ASSERT_TRUE(waitForEvent("insert:false:false", gone + 1));
    vorsim::TokenOptions other = genuineToken();
    other.state.serial = "VORIO00000000002";
    other.state.applets = {{bytesOf(kU2f), 0x01000201}};
    const size_t inserts = m_timeline.count("insert:true:false");
    m_token = vorsim::SimToken::plugNew(other);
    verifyOnReturn(inserts);
    EXPECT_TRUE(m_timeline.startingWith("recovering:").empty()) << dump(m_timeline.events());
    EXPECT_EQ(m_token->state().applets.size(), 1u);
    EXPECT_TRUE(m_server->requests()
                    .of<vorlanewallet::ScriptRequest>(vorsim::SimMethod::getScript)
                    .empty());
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(record.readAll(), kept);
    record.close();

    // The first device, plugged again, gets its applets.
    plugInstead(first);
    updateFirmware();
    reenumerate();
    expectEveryAppletBack();
}

// The device answers the switch with an error and stays in normal mode; the program is then
// closed, and another tool removes BTC.
struct RefusedSwitchCase {
    const char* name;
    std::function<void(vorsim::SimToken&)> answerWithAnError;
    std::string result;  // the switch's signal
};

void PrintTo(const RefusedSwitchCase& row, std::ostream* os) { *os << row.name; }

class RefusedSwitch : public AppletRecovery,
                      public ::testing::WithParamInterface<RefusedSwitchCase> {};

TEST_P(RefusedSwitch, LeavesTheRecordAsItWas) {
    const QByteArray earlier = startWithAnotherDevicesRecord();

    GetParam().answerWithAnError(*m_token);
    m_model->convertScriptThread(true);
    ASSERT_TRUE(waitForEvent(GetParam().result)) << dump(m_timeline.events());
    ASSERT_TRUE(waitForEvent(kSwitchFailed)) << dump(m_timeline.events());
    EXPECT_EQ(m_token->state().mode, TokenMode::Normal);
    EXPECT_EQ(fileBytes(kAppletsToRestoreFile).toStdString(), earlier.toStdString());

    m_token->modify([](vorsim::TokenState& s) { s.applets.erase(bytesOf(kBtc)); });
    restart();
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    EXPECT_TRUE(m_timeline.startingWith("recovering:").empty()) << dump(m_timeline.events());
    EXPECT_TRUE(scriptRequests(*m_server).empty());
    EXPECT_EQ(m_token->state().applets, (Applets{{bytesOf(kU2f), 0x01000201}}));
    EXPECT_EQ(fileBytes(kAppletsToRestoreFile).toStdString(), earlier.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RefusedSwitch,
    ::testing::Values(RefusedSwitchCase{"cancelledOnTheDevice",
                                        [](vorsim::SimToken& t) {
                                            t.setConfirmation(vorsim::Confirmation::Refuse);
                                        },
                                        "userCancel"},
                      RefusedSwitchCase{"notConfirmed",
                                        [](vorsim::SimToken& t) {
                                            t.setConfirmation(vorsim::Confirmation::Fail);
                                        },
                                        "operator:false"},
                      RefusedSwitchCase{
                          "failedInTheDevice",
                          [](vorsim::SimToken& t) { t.forceStatus("80c4", 0x6F00, 1); },
                          "operator:false"}),
    [](const ::testing::TestParamInfo<RefusedSwitchCase>& info) { return info.param.name; });

TEST_F(AppletRecovery, ATokenWithoutAppletsSwitchesAndRecordsNothing) {
    start(holding({}));
    verify();
    buildRows();
    clearRecords();

    switchToBootloader();
    EXPECT_TRUE(recordFiles().isEmpty()) << recordFiles().join(' ').toStdString();
    reenumerate();
    updateFirmware();
    reenumerate();
    EXPECT_TRUE(m_timeline.startingWith("recovering:").empty()) << dump(m_timeline.events());
    expectSettledWith({});
    EXPECT_TRUE(recordFiles().isEmpty()) << recordFiles().join(' ').toStdString();
}

// The first device is left in bootloader mode while a second one is switched.
TEST_F(AppletRecovery, TwoDevicesSwitchedInTurnEachGetTheirOwnAppletsBack) {
    startVerifiedWithRows();  // U2F and BTC
    clearRecords();
    switchToBootloader();
    reenumerate();

    const std::shared_ptr<vorsim::SimToken> first = m_token;
    const size_t gone = m_timeline.count("insert:false:false");
    first->unplug();
    ASSERT_TRUE(waitForEvent("insert:false:false", gone + 1));
    vorsim::TokenOptions other = genuineToken();
    other.state.serial = kOtherSerial;
    other.state.applets = {{bytesOf(kEth), 0x01000100}};
    const size_t inserts = m_timeline.count("insert:true:false");
    m_token = vorsim::SimToken::plugNew(other);
    verifyOnReturn(inserts);
    switchToBootloader();
    const AppletsToRestore bothRecorded = {
        {kSerial, {{kU2f, {"U2F", "1.0.21"}}, {kBtc, {"BTC", "1.0.22"}}}},
        {kOtherSerial, {{kEth, {"ETH", "1.0.10"}}}}};
    EXPECT_EQ(readAppletsToRestore(kAppletsToRestoreFile).record, bothRecorded);

    reenumerate();
    updateFirmware();
    reenumerate();
    expectSettledWith({{bytesOf(kEth), 0x01000100}});
    AppletsToRestore firstLeft = bothRecorded;
    firstLeft.erase(kOtherSerial);
    EXPECT_EQ(readAppletsToRestore(kAppletsToRestoreFile).record, firstLeft);

    plugInstead(first);
    updateFirmware();
    reenumerate();
    expectEveryAppletBack();
}

// A's switch fails, A pulled while the switch waits for the user's confirmation; B is plugged in
// its place and comes up through the re-enumeration that the failure starts.
TEST_F(AppletRecovery, ADeviceInPlaceOfTheSwitchedOneIsVerifiedFirst) {
    startVerifiedWithRows();  // U2F and BTC
    clearRecords();
    ASSERT_NO_FATAL_FAILURE(pullDuringTheConfirmation());
    const AppletsToRestore firstRecorded = {
        {kSerial, {{kU2f, {"U2F", "1.0.21"}}, {kBtc, {"BTC", "1.0.22"}}}}};
    EXPECT_EQ(readAppletsToRestore(kAppletsToRestoreFile).record, firstRecorded);

    vorsim::TokenOptions other = genuineToken();
    other.state.serial = kOtherSerial;
    other.state.applets = {{bytesOf(kEth), 0x01000100}};
    m_token = vorsim::SimToken::plugNew(other);
    reenumerate();
    EXPECT_TRUE(m_timeline.has("verified:true:000000")) << dump(m_timeline.events());
    m_timeline.clear();
    switchToBootloader();
    AppletsToRestore bothRecorded = firstRecorded;
    bothRecorded[kOtherSerial] = {{kEth, {"ETH", "1.0.10"}}};
    EXPECT_EQ(readAppletsToRestore(kAppletsToRestoreFile).record, bothRecorded);

    reenumerate();
    updateFirmware();
    reenumerate();
    expectSettledWith({{bytesOf(kEth), 0x01000100}});
    EXPECT_EQ(m_timeline.startingWith("recovering:"), std::vector<std::string>{"recovering:ETH"});
    const auto firmware =
        m_server->requests().of<vorlanewallet::CosScriptRequest>(SimMethod::getCosScript);
    ASSERT_FALSE(firmware.empty());
    for (const auto& request : firmware) EXPECT_EQ(request.devicesn(), kOtherSerial);
    EXPECT_EQ(readAppletsToRestore(kAppletsToRestoreFile).record, firstRecorded);
}

TEST_F(AppletRecovery, AnUnreadableRecordIsNeitherWrittenOverNorRemoved) {
    const QByteArray earlier = writeAnotherDevicesRecord();
    UnreadableFile unreadable(kAppletsToRestoreFile);
    if (!unreadable.held()) GTEST_SKIP() << "the record stays readable here";
    startVerifiedWithRows();
    EXPECT_TRUE(m_timeline.has(told(because(kRecordUnreadable, EACCES))))
        << dump(m_timeline.events());
    clearRecords();

    switchRefused();
    EXPECT_TRUE(m_timeline.inOrder({told(because(kNotRecorded, EACCES)), kSwitchFailed}))
        << dump(m_timeline.events());
    expectNothingSwitched();
    unreadable.release();
    EXPECT_EQ(recordFiles(), QStringList{kAppletsToRestoreFile});
    EXPECT_EQ(fileBytes(kAppletsToRestoreFile), earlier);
}

// The device starts erasing its applets, then answers the switch with 6F00 and stays in normal
// mode.
TEST_F(AppletRecovery, AFailedSwitchKeepsWhatTheDeviceNoLongerHolds) {
    startVerifiedWithRows();  // U2F and BTC
    clearRecords();
    m_token->forceStatus("80c4", 0x6F00, 1);
    ASSERT_NO_FATAL_FAILURE(holdTheSwitchAtTheConfirmation());
    m_token->modify([](vorsim::TokenState& s) { s.applets.erase(bytesOf(kBtc)); });
    m_token->releaseHold();
    ASSERT_TRUE(waitForEvent(kSwitchFailed)) << dump(m_timeline.events());
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    EXPECT_EQ(m_token->state().mode, TokenMode::Normal);
    const AppletsToRestore btcLeft = {{kSerial, {{kBtc, {"BTC", "1.0.22"}}}}};
    EXPECT_EQ(readAppletsToRestore(kAppletsToRestoreFile).record, btcLeft);

    replug();
    EXPECT_EQ(m_timeline.startingWith("recovering:"), std::vector<std::string>{"recovering:BTC"});
    expectSettledWith({{bytesOf(kU2f), 0x01000201}, {bytesOf(kBtc), 0x01000202}});
    EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
}

// ETH, still to restore on this very device, is pending when its switch is refused.
TEST_F(AppletRecovery, ARefusedSwitchLeavesTheDevicesEarlierEntryAsItWas) {
    writeBytes(kAppletsToRestoreFile,
               formatAppletsToRestore({{kSerial, {{kEth, {"ETH", "1.0.10"}}}}}));
    refuse(*m_server, vorsim::SimMethod::getScript);
    startVerifiedWithRows();
    ASSERT_TRUE(waitForEvent(kNotYetRestored + "ETH" + kPlugInAgain)) << dump(m_timeline.events());
    m_server->controls().reset();
    const QByteArray pending = fileBytes(kAppletsToRestoreFile);
    clearRecords();

    m_token->setConfirmation(vorsim::Confirmation::Refuse);
    m_model->convertScriptThread(true);
    ASSERT_TRUE(waitForEvent("userCancel")) << dump(m_timeline.events());
    ASSERT_TRUE(waitForEvent(kSwitchFailed)) << dump(m_timeline.events());
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    EXPECT_EQ(fileBytes(kAppletsToRestoreFile).toStdString(), pending.toStdString());
}

// A is switched and waits on the bootloader page while a device without applets is plugged and
// refuses its switch, which records nothing. A's entry before its switch was the one a recovery
// whose rewrite failed leaves: BTC, back on the device, still listed at an older version.
TEST_F(AppletRecovery, ARefusedSwitchOfAnotherDeviceLeavesTheEarlierRecordAsItWas) {
    startVerifiedWithRows();  // U2F and BTC
    writeBytes(kAppletsToRestoreFile,
               formatAppletsToRestore({{kSerial, {{kBtc, {"BTC", "1.0.10"}}}}}));
    clearRecords();
    switchToBootloader();
    reenumerate();
    const QByteArray recorded = fileBytes(kAppletsToRestoreFile);
    ASSERT_FALSE(recorded.isEmpty());

    vorsim::TokenOptions empty = holding({});
    empty.state.serial = kOtherSerial;
    empty.confirmation = vorsim::Confirmation::Refuse;
    plugInstead(std::make_shared<vorsim::SimToken>(empty));
    m_model->convertScriptThread(true);
    ASSERT_TRUE(waitForEvent("userCancel")) << dump(m_timeline.events());
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    EXPECT_EQ(fileBytes(kAppletsToRestoreFile).toStdString(), recorded.toStdString());
}

// The new record took the old one's place at the switch, but the folder's sync failed: the
// switch is refused. The user then uninstalls BTC, the sync still failing when
// `failingThroughTheUninstall`, and starts the program again.
struct UnsyncedSwitchCase {
    const char* name;
    bool failingThroughTheUninstall;
};

void PrintTo(const UnsyncedSwitchCase& row, std::ostream* os) { *os << row.name; }

class UnsyncedSwitch : public AppletRecovery,
                       public ::testing::WithParamInterface<UnsyncedSwitchCase> {};

TEST_P(UnsyncedSwitch, NeverBringsBackWhatTheUserUninstalled) {
    startVerifiedWithRows();  // U2F and BTC
    clearRecords();
    std::optional<FailingSync> failing(std::in_place, SyncCall::Directory);
    switchRefused();
    EXPECT_TRUE(m_timeline.inOrder({told(because(kNotRecorded, EIO)), kSwitchFailed}))
        << dump(m_timeline.events());
    expectNothingSwitched();
    if (!GetParam().failingThroughTheUninstall) failing.reset();
    uninstall(kBtc, "1.0.21", "BTC");
    failing.reset();
    restart();
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    if (GetParam().failingThroughTheUninstall) {
        // Refused while the file the disk keeps may still list it.
        EXPECT_TRUE(m_timeline.inOrder({told(because(kRecordNotUpdated, EIO)),
                                        told(because(kUninstallRefused, EIO)), kUninstallFailed}))
            << dump(m_timeline.events());
        expectSettledWith(kHeldBeforeTheSwitch);
    } else {
        expectSettledWith({{bytesOf(kU2f), 0x01000201}});
    }
    EXPECT_TRUE(m_timeline.startingWith("recovering:").empty()) << dump(m_timeline.events());
    EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
}

INSTANTIATE_TEST_SUITE_P(Uninstalls, UnsyncedSwitch,
                         ::testing::Values(UnsyncedSwitchCase{"syncedAgainAtTheUninstall", false},
                                           UnsyncedSwitchCase{"failingThroughTheUninstall", true}),
                         [](const ::testing::TestParamInfo<UnsyncedSwitchCase>& info) {
                             return info.param.name;
                         });

// The last applets come back while the folder cannot be synced: the record's removal does not
// last, so it is retried, and an uninstall is refused until it does.
TEST_F(AppletRecovery, ARemovalWhoseFolderSyncFailedIsRetried) {
    startVerifiedWithRows();
    clearRecords();
    switchToBootloader();
    reenumerate();
    updateFirmware();
    {
        const FailingSync failing(SyncCall::Directory);
        reenumerate();
        EXPECT_TRUE(m_timeline.has(told(because(kRecordNotUpdated, EIO))))
            << dump(m_timeline.events());
        EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
        uninstall(kBtc, "1.0.22", "BTC");
        EXPECT_TRUE(m_timeline.inOrder({told(because(kUninstallRefused, EIO)), kUninstallFailed}))
            << dump(m_timeline.events());
    }
    expectEveryAppletBack();
    clearRecords();
    uninstall(kBtc, "1.0.22", "BTC");
    EXPECT_FALSE(m_timeline.has(kUninstallFailed)) << dump(m_timeline.events());
    restart();
    ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
    expectSettledWith({{bytesOf(kU2f), 0x01000201}});
    EXPECT_TRUE(m_timeline.startingWith("recovering:").empty()) << dump(m_timeline.events());
}

// A link in the record's place to a file that is not there, for a scope.
struct DanglingLinkStand {
    static bool put(const QString& path) {
        return QFile::link(QStringLiteral("gone/") + path, path);
    }
    static void take(const QString& path) { QFile::remove(path); }
};

using DanglingLinkInPlace = InPlaceOfFile<DanglingLinkStand>;

// A record that cannot be read: every line that tells of it names its file, an uninstall says
// why it is refused, and the file is neither written over nor removed.
// `error` is the system's reason a read of it fails with.
template <typename Hold, int error>
void recordInTheWay(AppletRecovery& r, const QByteArray& earlier) {
    Hold inTheWay(kAppletsToRestoreFile);
    if (!inTheWay.held()) GTEST_SKIP() << "the record stays readable here";
    r.uninstall(kBtc, "1.0.21", "BTC");
    EXPECT_TRUE(r.timeline().inOrder({told(because(kUninstallRefused, error)), kUninstallFailed}))
        << dump(r.timeline().events());
    r.switchRefused();
    EXPECT_TRUE(r.timeline().inOrder({told(because(kNotRecorded, error)), kSwitchFailed}))
        << dump(r.timeline().events());
    r.expectNothingSwitched();
    r.replug();
    EXPECT_TRUE(r.timeline().has(told(because(kRecordUnreadable, error))))
        << dump(r.timeline().events());
    inTheWay.release();
    EXPECT_EQ(recordFiles(), QStringList{kAppletsToRestoreFile});
    EXPECT_EQ(fileBytes(kAppletsToRestoreFile), earlier);
}

struct RecordInTheWayCase {
    const char* name;
    void (*road)(AppletRecovery&, const QByteArray&);
};

void PrintTo(const RecordInTheWayCase& row, std::ostream* os) { *os << row.name; }

class UnreadableRecord : public AppletRecovery,
                         public ::testing::WithParamInterface<RecordInTheWayCase> {};

TEST_P(UnreadableRecord, IsToldWithItsPath) {
    const QByteArray earlier = startWithAnotherDevicesRecord();
    GetParam().road(*this, earlier);
}

INSTANTIATE_TEST_SUITE_P(
    Holds, UnreadableRecord,
    ::testing::Values(
        RecordInTheWayCase{"unreadableFile", recordInTheWay<UnreadableFile, EACCES>},
        RecordInTheWayCase{"directoryInPlace", recordInTheWay<DirectoryInPlace, EISDIR>},
        RecordInTheWayCase{"danglingLink", recordInTheWay<DanglingLinkInPlace, ENOENT>}),
    [](const ::testing::TestParamInfo<RecordInTheWayCase>& info) { return info.param.name; });

// Two copies of the program work in one folder, each with its own device: they take turns at
// switching them, and each device gets its own applets back.
TEST_F(AppletRecovery, TwoProgramsInOneFolderKeepEachOthersEntries) {
    startVerifiedWithRows();  // U2F and BTC
    clearRecords();
    switchToBootloader();
    reenumerate();
    const std::shared_ptr<vorsim::SimToken> first = m_token;
    first->unplug();
    ASSERT_TRUE(waitForEvent("insert:false:false")) << dump(m_timeline.events());

    // Outlives the other copy, whose watch tells it of the devices to the end.
    Timeline idle;
    std::unique_ptr<AppletListModel> other = std::make_unique<AppletListModel>();
    other->key().monitorThread();
    takeTurn(other, idle);
    vorsim::TokenOptions options = genuineToken();
    options.state.serial = kOtherSerial;
    options.state.applets = {{bytesOf(kEth), 0x01000100}};
    const std::shared_ptr<vorsim::SimToken> second = vorsim::SimToken::plugNew(options);
    m_token = second;
    verifyOnReturn(0);
    switchToBootloader();
    reenumerate();
    const AppletsToRestore bothRecorded = {
        {kSerial, {{kU2f, {"U2F", "1.0.21"}}, {kBtc, {"BTC", "1.0.22"}}}},
        {kOtherSerial, {{kEth, {"ETH", "1.0.10"}}}}};
    EXPECT_EQ(readAppletsToRestore(kAppletsToRestoreFile).record, bothRecorded);

    // Each copy in turn with its own device.
    const std::vector<std::shared_ptr<vorsim::SimToken>> turns = {first, second};
    for (const auto& next : turns) {
        unplugSeenByBoth(*m_token, idle);
        takeTurn(other, idle);
        m_token = next;
        m_token->plug();
        verifyOnReturn(0);
        updateFirmware();
        reenumerate();
        if (next == first) {
            expectSettledWith({{bytesOf(kU2f), 0x01000201}, {bytesOf(kBtc), 0x01000202}});
            EXPECT_EQ(readAppletsToRestore(kAppletsToRestoreFile).record,
                      (AppletsToRestore{{kOtherSerial, {{kEth, {"ETH", "1.0.10"}}}}}));
        }
    }
    expectSettledWith({{bytesOf(kEth), 0x01000100}});
    EXPECT_EQ(m_timeline.startingWith("recovering:"), std::vector<std::string>{"recovering:ETH"});
    EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
    ASSERT_TRUE(other->waitForWorkers(std::chrono::seconds(30)));
}

// Between its verification and its switch the token is swapped for another, with no
// re-enumeration between: the device in hand reports another serial.
TEST_F(AppletRecovery, ASwitchOfASwappedTokenIsRefusedAndRecordsNothing) {
    startVerifiedWithRows();
    clearRecords();
    m_token->modify([](vorsim::TokenState& s) { s.serial = kOtherSerial; });
    switchRefused();
    EXPECT_TRUE(m_timeline.inOrder({kNotRecordedForThisDevice, kSwitchFailed}))
        << dump(m_timeline.events());
    expectNothingSwitched();
    EXPECT_TRUE(recordFiles().isEmpty()) << recordFiles().join(' ').toStdString();
}

// A's switch fails, A pulled while the switch waits for the user's confirmation; B, whose
// record lists BTC and ETH, comes up in its place through the re-enumeration, which verifies it
// and so restores its applets. The server refuses ETH.
TEST_F(AppletRecovery, AnotherDeviceBackThroughTheReenumerationIsRestoredOnce) {
    writeBytes(kAppletsToRestoreFile,
               formatAppletsToRestore(
                   {{kOtherSerial, {{kBtc, {"BTC", "1.0.22"}}, {kEth, {"ETH", "1.0.10"}}}}}));
    startVerifiedWithRows();  // U2F and BTC
    clearRecords();
    ASSERT_NO_FATAL_FAILURE(pullDuringTheConfirmation());

    vorsim::TokenOptions other = holding({});
    other.state.serial = kOtherSerial;
    m_token = vorsim::SimToken::plugNew(other);
    refuse(*m_server, vorsim::SimMethod::getScript, 1);
    m_server->requests().clear();
    reenumerate();
    EXPECT_TRUE(m_timeline.has("verified:true:000000")) << dump(m_timeline.events());
    EXPECT_EQ(m_timeline.count(kNotYetRestored + "ETH" + kPlugInAgain), 1u)
        << dump(m_timeline.events());
    EXPECT_EQ(m_timeline.count("recovering:BTC"), 1u) << dump(m_timeline.events());
    EXPECT_EQ(m_timeline.count("recovering:ETH"), 1u) << dump(m_timeline.events());
    EXPECT_EQ(scriptRequests(*m_server),
              (std::vector<std::string>{kBtc + " 1.0.22", kEth + " 1.0.10"}));
    expectSettledWith({{bytesOf(kBtc), 0x01000202}});
}

// U2F comes back but BTC's script is refused, and the rewrite that drops U2F from the record
// fails; the user then switches the device, which holds U2F, and updates it again.
TEST_F(AppletRecovery, AnAppletWhoseRecordCouldNotBeUpdatedComesBackAfterTheNextSwitch) {
    startVerifiedWithRows();  // U2F and BTC
    clearRecords();
    switchToBootloader();
    reenumerate();
    updateFirmware();
    refuse(*m_server, vorsim::SimMethod::getScript, 1);
    std::optional<FailingSync> failing;
    QObject::connect(
        &m_model->key(), &CVorKey::changeLogText, m_model.get(),
        [&failing](const QString& line) {
            if (line.contains("Install Script missing")) failing.emplace(SyncCall::FileData);
            if (line.contains("Could not update the list")) failing.reset();
        },
        Qt::DirectConnection);
    reenumerate();
    ASSERT_TRUE(waitForEvent(told(because(kRecordNotUpdated, EIO)))) << dump(m_timeline.events());
    expectSettledWith({{bytesOf(kU2f), 0x01000201}});
    m_server->controls().reset();
    clearRecords();

    switchToBootloader();
    reenumerate();
    updateFirmware();
    reenumerate();
    expectEveryAppletBack();
}

// Another copy of the program hung holding the record's lock while the device comes back with
// applets to restore: the recovery waits for the lock once, puts the applets back and tells the
// user that the list is in use, and by which lock file; a later plug updates the list.
TEST_F(AppletRecovery, ALockHeldByAHungCopyIsWaitedForOnceAndTold) {
    startVerifiedWithRows();  // U2F and BTC
    clearRecords();
    switchToBootloader();
    reenumerate();
    updateFirmware();
    const QByteArray recorded = fileBytes(kAppletsToRestoreFile);
    {
        const LockInAnotherProcess hung(kAppletsToRestoreFile + ".lock", LockKind::Exclusive);
        ASSERT_TRUE(hung.held());
        const DeveloperLog log;
        reenumerate();
        EXPECT_EQ(log.lines().filter("appletsToRestore: waiting for the lock").size(), 1)
            << log.lines().join('\n').toStdString();
        EXPECT_TRUE(m_timeline.has(told(kRecordNotUpdated + kInUse))) << dump(m_timeline.events());
        expectSettledWith({{bytesOf(kU2f), 0x01000201}, {bytesOf(kBtc), 0x01000202}});
        EXPECT_EQ(fileBytes(kAppletsToRestoreFile), recorded);
    }
    replug();
    expectEveryAppletBack();
}

// The record is damaged while the device waits on the firmware page, and the switch's record
// cannot be written: each line names its own file.
TEST_F(AppletRecovery, ADamagedRecordAndARefusedWriteAreToldEachByItsOwnFile) {
    startVerifiedWithRows();
    writeBytes(kAppletsToRestoreFile, "not a record");
    clearRecords();
    {
        const FailingSync failing(SyncCall::FileData);
        switchRefused();
    }
    ASSERT_EQ(damagedRecordsKeptAside().size(), 1);
    EXPECT_TRUE(
        m_timeline.inOrder({told(kRecordDamaged), told(because(kNotRecorded, EIO)), kSwitchFailed}))
        << dump(m_timeline.events());
    expectNothingSwitched();
    EXPECT_EQ(recordFiles(), damagedRecordsKeptAside());
}

// The program starts over a damaged record while another copy holds the lock past the wait:
// the record is left where it is, and the user told it is in use. Once the lock is free, the
// next plug moves it aside and tells where it was kept.
TEST_F(AppletRecovery, ADamagedRecordIsMovedAsideOnlyUnderTheLock) {
    const QByteArray damaged = "not a record";
    writeBytes(kAppletsToRestoreFile, damaged);
    {
        const LockInAnotherProcess other(kAppletsToRestoreFile + ".lock", LockKind::Exclusive);
        ASSERT_TRUE(other.held());
        startVerifiedWithRows();
        ASSERT_TRUE(waitForWorkflows()) << dump(m_timeline.events());
        EXPECT_TRUE(m_timeline.has(told(kRecordUnreadable + kInUse))) << dump(m_timeline.events());
        EXPECT_EQ(recordFiles(), QStringList{kAppletsToRestoreFile});
        EXPECT_EQ(fileBytes(kAppletsToRestoreFile), damaged);
    }
    clearRecords();
    replug();
    EXPECT_TRUE(m_timeline.has(told(kRecordDamaged))) << dump(m_timeline.events());
    ASSERT_EQ(damagedRecordsKeptAside().size(), 1);
    EXPECT_EQ(fileBytes(damagedRecordsKeptAside().front()), damaged);
    EXPECT_FALSE(QFile::exists(kAppletsToRestoreFile));
}

// The switch's record took the file's place, but the folder's sync failed, so the switch is
// refused; the device is pulled at once. Nothing was erased: the file holds what it held
// before the switch.
struct UnsyncedRefusalCase {
    const char* name;
    // Before the program starts, or once the device is verified with its rows.
    void (*before)(AppletRecovery&);
};

void PrintTo(const UnsyncedRefusalCase& row, std::ostream* os) { *os << row.name; }

class UnsyncedRefusal : public AppletRecovery,
                        public ::testing::WithParamInterface<UnsyncedRefusalCase> {};

TEST_P(UnsyncedRefusal, TakesTheSwitchsEntriesOutOfTheFileAgain) {
    GetParam().before(*this);
    if (HasFatalFailure()) return;
    const bool hadRecord = QFile::exists(kAppletsToRestoreFile);
    const QByteArray before = fileBytes(kAppletsToRestoreFile);
    clearRecords();
    {
        const FailingSync failing(SyncCall::Directory);
        switchRefused();
    }
    EXPECT_TRUE(m_timeline.inOrder({told(because(kNotRecorded, EIO)), kSwitchFailed}))
        << dump(m_timeline.events());
    expectNothingSwitched();
    token().unplug();
    ASSERT_TRUE(waitForEvent("insert:false:false")) << dump(m_timeline.events());
    EXPECT_EQ(QFile::exists(kAppletsToRestoreFile), hadRecord);
    EXPECT_EQ(fileBytes(kAppletsToRestoreFile).toStdString(), before.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Earlier, UnsyncedRefusal,
    ::testing::Values(
        UnsyncedRefusalCase{"noRecord", [](AppletRecovery& r) { r.startVerifiedWithRows(); }},
        UnsyncedRefusalCase{"anotherDevicesRecord",
                            [](AppletRecovery& r) { r.startWithAnotherDevicesRecord(); }},
        // ETH, still to restore on this very device, is pending: the server refused it.
        UnsyncedRefusalCase{"thisDevicesEarlierEntry",
                            [](AppletRecovery& r) {
                                writeBytes(kAppletsToRestoreFile,
                                           formatAppletsToRestore(
                                               {{kSerial, {{kEth, {"ETH", "1.0.10"}}}}}));
                                refuse(r.server(), vorsim::SimMethod::getScript);
                                r.startVerifiedWithRows();
                                ASSERT_TRUE(r.waitForEvent(kNotYetRestored + "ETH" + kPlugInAgain))
                                    << dump(r.timeline().events());
                                r.server().controls().reset();
                            }}),
    [](const ::testing::TestParamInfo<UnsyncedRefusalCase>& info) { return info.param.name; });

}  // namespace
