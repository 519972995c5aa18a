#include "programstart.h"

#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QLockFile>
#include <QQmlApplicationEngine>
#include <cstdlib>

#include "appletlistmodel.h"
#include "mainwindow.h"

int runProgram(int argc, char* argv[], const QString& lockName) {
    QLockFile lock(QDir(QDir::tempPath()).absoluteFilePath(lockName));
    if (!lock.tryLock(100)) {
        qDebug().noquote() << "not one";
        return 0;
    }

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QGuiApplication app(argc, argv);
    qDebug().noquote() << "only one";
    app.setWindowIcon(QIcon(":/img/bg_left_logo.png"));
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    QQmlApplicationEngine engine;
    AppletListModel model(nullptr);
    // Without a window nobody could quit this instance, and it would hold the lock for good.
    if (!showMainWindow(engine, model)) {
        qCritical() << "main.qml failed to load";
        return EXIT_FAILURE;
    }

    const int result = app.exec();
    if (!model.waitForWorkers(AppletListModel::kQuitWait)) {
        // A workflow still blocked in device or server I/O uses the model; ending the process
        // here is safer than destroying the model under it.
        qCritical() << "workflows still running at exit";
        std::_Exit(result);
    }
    // The window goes before the model it binds to, so no binding is evaluated against a
    // model that is being destroyed.
    qDeleteAll(engine.rootObjects());
    return result;
}
