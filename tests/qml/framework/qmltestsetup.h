#pragma once
// Gives every QML test engine fresh fakes of the two context objects, and keeps quit requests
// from ending the run: they are recorded on the fake controller as the call "Qt.quit".

#include <QObject>

class QQmlEngine;

class QmlTestSetup : public QObject {
    Q_OBJECT

public:
    QmlTestSetup();

public slots:
    void qmlEngineAvailable(QQmlEngine* engine);
};
