#pragma once

#include <QString>
#include <QStringList>

// One row of the applet list: an applet the server offers, beside what the device holds.
struct AppletListItem {
    QString appletName;
    QString aid;
    QStringList versionList;  // server order
    QString size;             // of the last offered version
    QString describe;
    QString status;            // "none", "latest" or "update"
    QString serverNewVersion;  // last of versionList
    QString keyNewVersion;     // installed major.minor.patch, or "none"
    QString iconURL;
};
