#pragma once
// The user texts of the screens and the user log, by key, in English and in Chinese.

#include <QMap>
#include <QString>

// Writes every text of the catalogue into the map, replacing texts of keys already there.
void fillEnglishTexts(QMap<QString, QString>& map);
void fillChineseTexts(QMap<QString, QString>& map);
