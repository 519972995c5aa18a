#include "keyrepeats.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlEngine>

namespace {

// The application's one, made as it starts, so that it has seen every key before a dialog asks;
// every engine that loads the screens shares it.
KeyRepeats* applicationRepeats = nullptr;

void publishKeyRepeats() {
    applicationRepeats = new KeyRepeats(QCoreApplication::instance());
    qmlRegisterSingletonType<KeyRepeats>(
        "Quorvix.Keys", 1, 0, "KeyRepeats", [](QQmlEngine*, QJSEngine*) -> QObject* {
            QQmlEngine::setObjectOwnership(applicationRepeats, QQmlEngine::CppOwnership);
            return applicationRepeats;
        });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(publishKeyRepeats)

KeyRepeats::KeyRepeats(QCoreApplication* application) : QObject(application) {
    application->installEventFilter(this);
}

void KeyRepeats::see(const QKeyEvent& event) {
    const bool press = event.type() == QEvent::KeyPress || event.type() == QEvent::ShortcutOverride;
    if (!press && event.type() != QEvent::KeyRelease) return;
    // The window system's clock is 32 bits wide.
    const Stamp now{press ? QEvent::KeyPress : QEvent::KeyRelease, event.key(),
                    static_cast<quint32>(event.timestamp())};
    if (now == m_last) return;
    if (press)
        m_pressRepeats = event.isAutoRepeat() || (m_last.type == QEvent::KeyRelease &&
                                                  m_last.key == now.key && m_last.time == now.time);
    m_last = now;
}

bool KeyRepeats::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            see(*static_cast<QKeyEvent*>(event));
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
