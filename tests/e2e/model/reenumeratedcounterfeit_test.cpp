// A device other than the switched one that comes back through the re-enumeration is verified
// first; a counterfeit fails there and is taken on no further: no rows, no pictures, no applets
// put back, and the failure told.

#include <gtest/gtest.h>

#include <QFile>
#include <ostream>
#include <string>
#include <vector>

#include "appletstorestore.h"
#include "firmwareroadfixture.h"
#include "vorlanewallet.pb.h"

namespace {

using namespace firmwareroad;

const std::string kReenumerationFailed = "log:SwitchingEnum error, please try again.";

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct CounterfeitCase {
    const char* name;
    TokenMode mode;
};

void PrintTo(const CounterfeitCase& c, std::ostream* out) { *out << c.name; }

class CounterfeitInPlace : public FirmwareRoad,
                           public ::testing::WithParamInterface<CounterfeitCase> {
protected:
    // What the program drew on the device's screen.
    std::vector<std::string> picturesSent() const {
        std::vector<std::string> pictures;
        for (const std::string& kind : tokenRecord())
            if (kind == "logo" || kind.rfind("image:", 0) == 0) pictures.push_back(kind);
        return pictures;
    }
};

// The switched device is pulled while the switch waits for the user's confirmation; the
// counterfeit is plugged in its place before the re-enumeration.
TEST_P(CounterfeitInPlace, FailsItsVerificationAndIsTakenOnNoFurther) {
    startVerifiedWithRows();
    clearRecords();
    ASSERT_NO_FATAL_FAILURE(pullDuringTheConfirmation());
    const QByteArray recorded = fileBytes(kAppletsToRestoreFile);
    ASSERT_FALSE(recorded.isEmpty());

    vorsim::TokenOptions counterfeit = genuineToken();
    counterfeit.state.serial = "VORIO00000000002";
    counterfeit.state.mode = GetParam().mode;
    counterfeit.counterfeit = vorsim::Counterfeit::ClonedCertificate;
    m_token = vorsim::SimToken::plugNew(counterfeit);
    m_timeline.clear();
    m_server->requests().clear();
    reenumerate();

    EXPECT_EQ(m_timeline.startingWith("verified:"),
              std::vector<std::string>{"verified:false:000803"})
        << dump(m_timeline.events());
    EXPECT_EQ(m_timeline.count(kReenumerationFailed), 1u) << dump(m_timeline.events());
    EXPECT_FALSE(m_model->getIsVerifySuccess());
    for (const char* rowsOrPage :
         {"jump", "dataChanged", "log:Collecting data from Quorvix device."})
        EXPECT_FALSE(m_timeline.has(rowsOrPage)) << rowsOrPage << "\n" << dump(m_timeline.events());
    EXPECT_EQ(picturesSent(), std::vector<std::string>{});
    EXPECT_TRUE(m_timeline.startingWith("recovering:").empty()) << dump(m_timeline.events());
    EXPECT_TRUE(
        m_server->requests().of<vorlanewallet::ScriptRequest>(SimMethod::getScript).empty());
    EXPECT_EQ(fileBytes(kAppletsToRestoreFile), recorded);
}

INSTANTIATE_TEST_SUITE_P(
    Road, CounterfeitInPlace,
    ::testing::Values(CounterfeitCase{"inNormalMode", TokenMode::Normal},
                      CounterfeitCase{"inBootloaderMode", TokenMode::Bootloader}),
    [](const ::testing::TestParamInfo<CounterfeitCase>& info) { return info.param.name; });

}  // namespace
