#pragma once
// Puts a directory where a file was for a scope: the file can then be neither replaced nor
// removed, whatever the rights of the process. release() puts the file back as it was.

#include <QDir>
#include <QString>

#include "inplaceoffile.h"

struct DirectoryStand {
    // Not empty, so that no removal of an empty directory takes it away either.
    static bool put(const QString& path) { return QDir().mkpath(path + QStringLiteral("/held")); }
    static void take(const QString& path) { QDir(path).removeRecursively(); }
};

using DirectoryInPlace = InPlaceOfFile<DirectoryStand>;
