/*
 * Keeps the text of each warning the engine emits until a test takes them; take swaps the list
 * out, so the next take starts empty.
 */
#include "warninglog.h"

#include <QQmlEngine>
#include <QQmlError>

WarningLog::WarningLog(QQmlEngine* engine) : QObject(engine) {
    connect(engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError>& warnings) {
        for (const QQmlError& warning : warnings) m_kept.append(warning.toString());
    });
}

QStringList WarningLog::take() {
    QStringList out;
    out.swap(m_kept);
    return out;
}
