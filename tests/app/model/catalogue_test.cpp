/*
 * Checks the display-text catalogues and how AppletListModel answers from them. fillEnglishTexts
 * and fillChineseTexts each fill a QMap from key to text. Their key sets are compared with
 * kEnglishKeys: English must hold exactly these keys, each with some text, and Chinese all of them
 * but Pop2. Filling Chinese after English replaces the shared keys and leaves Pop2 with its
 * English text. A fresh AppletListModel is then asked through getText for chosen keys; known keys
 * give the exact English text, and unknown or misspelt keys give an empty string.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "appletlistmodel.h"
#include "textcatalogue.h"

namespace {

// The list is in no particular order, because each test sorts a copy before comparing. Keys are
// compared exactly, so each must be spelt and cased here just as the catalogue stores it. A key
// listed twice would make the sorted list longer than any QMap key list, and the exact-key test
// would fail.
const QStringList kEnglishKeys = {"IconTitle",
                                  "Application",
                                  "Firmware",
                                  "Bluetooth",
                                  "Notinstall",
                                  "MyApplication",
                                  "BeforInsertTip",
                                  "VerifyDevic",
                                  "ErrorCode",
                                  "MoreOne",
                                  "OtherError",
                                  "ConnectionFailed",
                                  "CurrentVer",
                                  "Update",
                                  "Uninstall",
                                  "VersionInfo",
                                  "Log",
                                  "HotLogg",
                                  "ServerVer",
                                  "Install",
                                  "NewVersion1",
                                  "NewVersion2",
                                  "OK",
                                  "Cancel",
                                  "FirmwareUpdate",
                                  "FirmwareTip1",
                                  "FirmwareTip2",
                                  "FirmwareUpdateLog",
                                  "OkTip",
                                  "OkReturn",
                                  "CurrentCosVer",
                                  "InsertFailed",
                                  "UpdateBtnTip",
                                  "Installed",
                                  "AuthenticationSuccess",
                                  "NoApp",
                                  "AllInstalled",
                                  "Uninstall1",
                                  "Uninstall2",
                                  "Uninstall3",
                                  "Uninstall4",
                                  "Install1",
                                  "Install2",
                                  "Update1",
                                  "Update2",
                                  "Update3",
                                  "StartUpdate",
                                  "StartUpdate11",
                                  "Updating",
                                  "Pop1",
                                  "Pop2",
                                  "GlobalTips1",
                                  "GlobalTips2",
                                  "BlCos1",
                                  "BlCos2",
                                  "BlCos3",
                                  "BlCos4",
                                  "BlCos5",
                                  "GlobalMessage1",
                                  "GlobalMessage2",
                                  "GlobalMessage3",
                                  "StartUpdateTip1",
                                  "StartUpdateTip01",
                                  "StartUpdateTip02",
                                  "StartUpdateTip03",
                                  "StartUpdateTip04",
                                  "PageBlue1",
                                  "PageBlue2",
                                  "PageBlue3",
                                  "PageBlue4",
                                  "PageBlue5",
                                  "AppLog1",
                                  "AppLog2",
                                  "AppLog3",
                                  "AppLog4",
                                  "AppLog5",
                                  "AppLog6",
                                  "AppLog7",
                                  "ServerLog1",
                                  "ServerLog2",
                                  "RestoreLog1",
                                  "RestoreLog2",
                                  "RestoreLog3",
                                  "RestoreLog4",
                                  "RestoreLog5",
                                  "RestoreLog6",
                                  "RestoreLog7",
                                  "RestoreLog8",
                                  "RestoreLog9",
                                  "RestoreLog10",
                                  "RestoreLog11",
                                  "ScriptLog1",
                                  "DeviceLog1",
                                  "DeviceLog2",
                                  "VmBlue1",
                                  "VmBlue2",
                                  "VmBlue3",
                                  "network",
                                  "BluetoothUpdateSuccessTip"};

// Takes the list by value, so the caller's list keeps its order. QStringList::sort compares
// case-sensitively by default, as QMap<QString> orders its keys, so the lower-case "network" sorts
// after every capitalised key on both sides.
QStringList sorted(QStringList keys) {
    keys.sort();
    return keys;
}

// QMap::keys comes back in ascending order, so one EXPECT_EQ catches any extra key, missing key or
// different spelling.
TEST(Catalogue, EnglishHoldsExactlyTheKeys) {
    QMap<QString, QString> texts;
    fillEnglishTexts(texts);
    EXPECT_EQ(texts.keys(), sorted(kEnglishKeys));
    // The key is streamed into the failure message, so a failure names the key whose text is
    // empty.
    for (const QString& key : kEnglishKeys)
        EXPECT_FALSE(texts.value(key).isEmpty()) << key.toStdString();
}

// removeOne drops only the first match, which is enough here because Pop2 is listed once.
TEST(Catalogue, ChineseLacksOnlyPop2) {
    QMap<QString, QString> texts;
    fillChineseTexts(texts);
    QStringList expected = kEnglishKeys;
    expected.removeOne("Pop2");
    EXPECT_EQ(texts.keys(), sorted(expected));
}

// The Chinese fill replaces values for the keys it knows and adds no key of its own, so the map
// keeps exactly the English key set.
TEST(Catalogue, ChineseFillOverwritesEnglishTexts) {
    QMap<QString, QString> texts;
    fillEnglishTexts(texts);
    fillChineseTexts(texts);
    EXPECT_EQ(texts.size(), kEnglishKeys.size());  // Pop2 keeps its English text
    // The English text of Bluetooth is the one expected in the cases below, so a different value
    // here shows the Chinese fill replaced it.
    EXPECT_NE(texts.value("Bluetooth"), QString("Bluetooth Update"));
}

// Plain char pointers let the expected texts be built by joining string literals with the test
// macros at compile time.
struct TextCase {
    const char* key;
    const char* text;
};

class EnglishText : public ::testing::TestWithParam<TextCase> {};

// Each case builds a new model, so the text comes from what its constructor loads, and the
// expected values show that to be the English catalogue.
TEST_P(EnglishText, ModelAnswersTheCatalogueText) {
    AppletListModel model;
    EXPECT_EQ(model.getText(GetParam().key).toStdString(), GetParam().text);
}

// VOR_TEST_SUPPORT_EMAIL and VOR_TEST_WEB_PAGE must expand to string literals, because they are
// joined to the literals beside them. Leading and trailing blanks, the "\n\n" breaks and the %1
// and %2 placeholders are all part of the expected text and are compared exactly. "BlueTooth"
// differs from a real key only in letter case, so lookups are case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Keys, EnglishText,
    ::testing::Values(
        TextCase{"Bluetooth", "Bluetooth Update"}, TextCase{"Application", "Application"},
        TextCase{"Updating", "Updating"}, TextCase{"IconTitle", "Quorvix"},
        TextCase{"Pop2",
                 "Note: All cryptocurrency applications on your Quorvix will be deleted. Please "
                 "re-download them later."},
        TextCase{"AppLog3", "Data collection completed."},
        TextCase{"AppLog5", "Collecting data from server."},
        TextCase{"AppLog7", " error, please try again."},
        TextCase{"Uninstall3",
                 " until you install the application again. \n\nAre you sure you want to remove "
                 "the "},
        TextCase{"StartUpdateTip02", "  Firmware : "},
        TextCase{"OtherError",
                 "Other error. Please try again and report it to " VOR_TEST_SUPPORT_EMAIL},
        TextCase{"AppLog6",
                 "Unknown error, please try again.\nInstall Script missing, please "
                 "contact " VOR_TEST_SUPPORT_EMAIL " for technical support."},
        TextCase{"network", VOR_TEST_WEB_PAGE},
        TextCase{"ScriptLog1", "Could not write the script file %1: %2."},
        // A misspelt key has no text.
        TextCase{"BlueTooth", ""}, TextCase{"AppLog8", ""}));

// Only the start and the end are checked, so the wording in between can change without breaking
// this test.
TEST(Catalogue, AuthenticationWarningEndsWithTheSupportAddress) {
    AppletListModel model;
    const QString text = model.getText("InsertFailed");
    EXPECT_TRUE(text.startsWith("<font color=\"#e42424\">Authentication failed!</font>"));
    EXPECT_TRUE(text.endsWith("report it to " VOR_TEST_SUPPORT_EMAIL "."));
}

// An unknown key is asked for twice in a row and must come back empty both times. Every known key
// must still have its text afterwards.
TEST(Catalogue, LookupOfAnUnknownKeyAddsNothing) {
    AppletListModel model;
    EXPECT_TRUE(model.getText("NoSuchKey").isEmpty());
    EXPECT_TRUE(model.getText("NoSuchKey").isEmpty());
    for (const QString& key : kEnglishKeys) EXPECT_FALSE(model.getText(key).isEmpty());
}

}  // namespace
