#pragma once
// The warnings of a QML engine (script errors, bindings that fail), for tests to which any is a
// failure; the engine still prints each as before.

#include <QObject>
#include <QStringList>

class QQmlEngine;

class WarningLog : public QObject {
    Q_OBJECT

public:
    explicit WarningLog(QQmlEngine* engine);

    // The warnings since the last take, oldest first; forgets them.
    Q_INVOKABLE QStringList take();

private:
    QStringList m_kept;
};
