// Start-up probe: the toolkit's floor, an empty window with the main window's imports and the
// program's style settings.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include "firstframe.h"

int main(int argc, char* argv[]) {
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/emptywindow.qml")));
    return reportFirstFrame(app, engine);
}
