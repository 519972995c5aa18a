#pragma once

#include <QtGlobal>

class QMessageLogContext;
class QString;

// A message hook that copies each toolkit message to standard error and appends it to
// "qtlog.txt" in the working directory. Install it with qInstallMessageHandler when wanted.
void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& msg);
