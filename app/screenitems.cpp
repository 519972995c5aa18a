#include "screenitems.h"

#include <QtQml>

#include "userlog.h"
#include "windowdragarea.h"

void registerScreenItems() {
    qmlRegisterType<WindowDragArea>("Quorvix.Screen", 1, 0, "WindowDragArea");
    qmlRegisterType<UserLog>("Quorvix.Screen", 1, 0, "UserLog");
}
