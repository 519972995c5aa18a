/*
 * Measures start-up memory. reportFirstFrame runs the event loop until the root window's first
 * swapped frame, prints the resident set size read from /proc at that point, and quits.
 */
#include "firstframe.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>

namespace {

QByteArray residentKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return {};
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        // A line such as "VmRSS:    12345 kB" yields "12345"; without that line or the file, the
        // result is empty and an empty line is printed.
        if (line.startsWith("VmRSS:")) return line.mid(6).replace("kB", "").trimmed();
    }
    return {};
}

}  // namespace

int reportFirstFrame(QGuiApplication& app, QQmlApplicationEngine& engine) {
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (window == nullptr) return 1;
    // Emitted on the render thread once the frame is on screen; the figure is read there.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [&app] {
            static bool reported = false;
            // frameSwapped fires for every frame; the static flag makes only the first one report.
            if (reported) return;
            reported = true;
            std::printf("%s\n", residentKib().constData());
            std::fflush(stdout);
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    const int result = app.exec();
    qDeleteAll(engine.rootObjects());
    return result;
}
