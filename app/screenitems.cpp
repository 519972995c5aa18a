// The items the screens take from C++, in the QML module "Quorvix.Screen" 1.0. Registered as the
// application starts, wherever the user interface is linked, so no program or test sets them up.

#include <QCoreApplication>
#include <QtQml>

#include "keyrepeats.h"
#include "userlog.h"
#include "windowdragarea.h"

namespace {

// The application's one, made as it starts, so that it has seen every key before a dialog asks;
// every engine that loads the screens shares it.
KeyRepeats* applicationRepeats = nullptr;

void registerScreenItems() {
    qmlRegisterType<WindowDragArea>("Quorvix.Screen", 1, 0, "WindowDragArea");
    qmlRegisterType<UserLog>("Quorvix.Screen", 1, 0, "UserLog");
    applicationRepeats = new KeyRepeats(QCoreApplication::instance());
    qmlRegisterSingletonType<KeyRepeats>(
        "Quorvix.Screen", 1, 0, "KeyRepeats", [](QQmlEngine*, QJSEngine*) -> QObject* {
            QQmlEngine::setObjectOwnership(applicationRepeats, QQmlEngine::CppOwnership);
            return applicationRepeats;
        });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(registerScreenItems)
