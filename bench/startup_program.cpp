// Start-up probe: the program's own window set-up, on the simulated bus.
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>

#include "appletlistmodel.h"
#include "firstframe.h"
#include "mainwindow.h"

int main(int argc, char* argv[]) {
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QGuiApplication app(argc, argv);
    app.setWindowIcon(QIcon(":/img/bg_left_logo.png"));
    // With the executable's directory as the working directory, relative paths used during set-up
    // resolve there.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    QQmlApplicationEngine engine;
    AppletListModel model(nullptr);
    // A failed set-up exits with 1 before any frame is reported.
    if (!showMainWindow(engine, model)) return 1;
    return reportFirstFrame(app, engine);
}
