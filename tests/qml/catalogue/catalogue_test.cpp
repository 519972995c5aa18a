// Every text key the screens look up exists in both catalogues.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include "textcatalogue.h"

namespace {

// Scans each .qml file in VOR_QML_DIR for getText("key") with a quoted literal key, allowing
// spaces inside the parentheses; a key passed in a variable is not found. A file that fails to
// open is reported and then read as empty.
QSet<QString> keysUsedByScreens() {
    QSet<QString> keys;
    const QRegularExpression lookup(QStringLiteral("getText\\(\\s*\"([^\"]+)\"\\s*\\)"));
    QDir dir(QStringLiteral(VOR_QML_DIR));
    for (const QString& name : dir.entryList({QStringLiteral("*.qml")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = lookup.globalMatch(text); it.hasNext();) keys.insert(it.next().captured(1));
    }
    return keys;
}

TEST(ScreenTexts, EveryKeyTheScreensUseIsInBothCatalogues) {
    QMap<QString, QString> english;
    QMap<QString, QString> chinese;
    fillEnglishTexts(english);
    fillChineseTexts(chinese);
    // The known keys below keep this test from passing on an empty scan, where the loop over keys
    // would check nothing.
    const QSet<QString> keys = keysUsedByScreens();
    // The start screen's and the main screen's own keys at least.
    for (const char* known : {"BeforInsertTip", "VerifyDevic", "ErrorCode", "MoreOne", "OK",
                              "StartUpdateTip01", "BluetoothUpdateSuccessTip"})
        EXPECT_TRUE(keys.contains(QString::fromLatin1(known))) << known;
    // QMap::value gives an empty string for an absent key, so a missing key and an empty text both
    // fail.
    for (const QString& key : keys) {
        EXPECT_FALSE(english.value(key).isEmpty()) << "English lacks " << key.toStdString();
        EXPECT_FALSE(chinese.value(key).isEmpty()) << "Chinese lacks " << key.toStdString();
    }
}

}  // namespace
