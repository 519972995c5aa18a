#include "mainwindow.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>

#include "appletlistmodel.h"
#include "qmlbrandlinks.h"
#include "screenitems.h"

bool showMainWindow(QQmlApplicationEngine& engine, AppletListModel& model) {
    QQmlContext* context = engine.rootContext();
    context->setContextProperty("myModel", &model);
    context->setContextProperty("cvorKey", &model.key());
    publishBrandLinks(context);
    registerScreenItems();
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    return !engine.rootObjects().isEmpty();
}
