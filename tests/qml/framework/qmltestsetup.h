#pragma once
// Gives every QML test engine fresh fakes of the two context objects, and keeps quit requests
// and web addresses from leaving the run: they are recorded on the fake controller as the calls
// "Qt.quit" and "Qt.openUrlExternally"; and gives them `imageDigest` to compare grabbed images,
// `heldKey` to hold a key down with its auto-repeats, `warningLog` for the engine's warnings, and
// `clipboard` for what a paste would get.

#include <QObject>

class QQmlEngine;

class QmlTestSetup : public QObject {
    Q_OBJECT

public:
    QmlTestSetup();

public slots:
    void qmlEngineAvailable(QQmlEngine* engine);
};
