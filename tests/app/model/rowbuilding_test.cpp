/*
 * Checks AppletListModel::buildRows, which merges the server's applet records (keyed by aid) with
 * the device's installed versions into rows keyed by aid. A row exists only for an applet the
 * server lists, and one it lists without versions gets a row only if the device holds it. Each row
 * copies name, description and icon address, and lists versions in offered order. size and
 * serverNewVersion come from the last version listed. keyNewVersion is the device version in
 * dotted form, or "none" when the device does not hold the applet. One unreadable device version
 * makes the whole call throw.
 */
#include <gtest/gtest.h>

#include "appletlistmodel.h"

namespace {

// Version i gets size 1000 + i, so each version in a record has its own size and the row's size
// shows which version it was taken from.
AppletInfoRecord applet(const std::string& aid, std::vector<std::string> versions) {
    AppletInfoRecord r;
    r.appletAid = aid;
    r.appletName = "Applet " + aid;
    r.descp = "about " + aid;
    r.iconDownloadurl = "https://icons.example.com/" + aid;
    for (size_t i = 0; i < versions.size(); ++i)
        r.versionInfo.push_back({versions[i], std::to_string(1000 + i), "notes"});
    return r;
}

AppletInfoMap serverOf(std::vector<AppletInfoRecord> records) {
    AppletInfoMap map;
    // The map is keyed by aid, so a repeated aid would replace the earlier record.
    for (auto& r : records) map[r.appletAid] = r;
    return map;
}

TEST(RowBuilding, MergesServerAndDeviceApplets) {
    const AppletInfoMap server =
        serverOf({applet("c0", {"1.0.20", "1.0.22"}), applet("a0", {"1.0.21"}), applet("b0", {}),
                  applet("d0", {}), applet("e0", {"1.5.0"})});
    const AppletVersionMap device = {{"a0", "01000201"},
                                     {"c0", "01000201"},
                                     {"d0", "01000005"},
                                     {"e0", "02000000"},
                                     {"f0", "01000000"}};  // f0 is not offered
    const AppletRows rows = AppletListModel::buildRows(server, device);

    ASSERT_EQ(rows.keys(), QStringList({"a0", "c0", "d0", "e0"}));  // b0: neither held nor offered

    const AppletListItem& c0 = rows["c0"];
    EXPECT_EQ(c0.appletName, QString("Applet c0"));
    EXPECT_EQ(c0.describe, QString("about c0"));
    EXPECT_EQ(c0.versionList, QStringList({"1.0.20", "1.0.22"}));
    // "1001" is the size of "1.0.22", the second and last version listed, and that version is also
    // the one given as serverNewVersion.
    EXPECT_EQ(c0.size, QString("1001"));
    EXPECT_EQ(c0.serverNewVersion, QString("1.0.22"));
    // The device text "01000201" is written "1.0.21", as the version-text tests also show. Since
    // 1.0.21 is below 1.0.22, the status is "update".
    EXPECT_EQ(c0.keyNewVersion, QString("1.0.21"));
    EXPECT_EQ(c0.status, QString("update"));
    EXPECT_EQ(c0.iconURL, QString("https://icons.example.com/c0"));

    EXPECT_EQ(rows["a0"].status, QString("latest"));
    // Held but no version offered.
    EXPECT_TRUE(rows["d0"].versionList.isEmpty());
    EXPECT_TRUE(rows["d0"].size.isEmpty());
    EXPECT_TRUE(rows["d0"].serverNewVersion.isEmpty());
    // "01000005" keeps the zero in its patch and is written "1.0.05", which matches
    // ToSemanticString in the version-text tests.
    EXPECT_EQ(rows["d0"].keyNewVersion, QString("1.0.05"));
    EXPECT_EQ(rows["d0"].status, QString("latest"));
    // A newer installed version is not an update.
    EXPECT_EQ(rows["e0"].keyNewVersion, QString("2.0.0"));
    EXPECT_EQ(rows["e0"].status, QString("latest"));
}

TEST(RowBuilding, OfferedButNotHeldIsNotInstalled) {
    const AppletRows rows =
        AppletListModel::buildRows(serverOf({applet("a0", {"1.0.1"})}), AppletVersionMap{});
    ASSERT_EQ(rows.size(), 1);
    // When the device does not hold the applet, both the version and the status read "none", not
    // an empty string.
    EXPECT_EQ(rows["a0"].keyNewVersion, QString("none"));
    EXPECT_EQ(rows["a0"].status, QString("none"));
}

// 'g' is not a hex digit, so decoding throws. The exception leaves buildRows and no rows are
// returned at all.
TEST(RowBuilding, UnreadableDeviceVersionFailsTheWholeBuilding) {
    EXPECT_ANY_THROW(AppletListModel::buildRows(serverOf({applet("a0", {"1.0.1"})}),
                                                AppletVersionMap{{"a0", "0100020g"}}));
}

// Rows come only from the server's list, so a version held on the device cannot make a row alone.
TEST(RowBuilding, EmptyServerListGivesNoRows) {
    EXPECT_TRUE(AppletListModel::buildRows(AppletInfoMap{}, AppletVersionMap{{"a0", "01000201"}})
                    .isEmpty());
}

}  // namespace
