#pragma once
// The program's window: the model and its controller published to QML, then the main screen.

class AppletListModel;
class QQmlApplicationEngine;

// False when no window came up.
bool showMainWindow(QQmlApplicationEngine& engine, AppletListModel& model);
