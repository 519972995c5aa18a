/*
 * Publishes the model, its key and the link texts to the root context before loading the main
 * screen, so the screen's bindings find them while it loads.
 */
#include "mainwindow.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>

#include "appletlistmodel.h"
#include "qmlbrandlinks.h"

bool showMainWindow(QQmlApplicationEngine& engine, AppletListModel& model) {
    QQmlContext* context = engine.rootContext();
    context->setContextProperty("myModel", &model);
    context->setContextProperty("cvorKey", &model.key());
    publishBrandLinks(context);
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    return !engine.rootObjects().isEmpty();
}
