/*
 * Watches every key event through an application-wide event filter and records whether the latest
 * key press is a repeat; events always pass on unchanged.
 */
#include "keyrepeats.h"

#include <QCoreApplication>
#include <QKeyEvent>

KeyRepeats::KeyRepeats(QCoreApplication* application) : QObject(application) {
    application->installEventFilter(this);
}

void KeyRepeats::see(const QKeyEvent& event) {
    const bool press = event.type() == QEvent::KeyPress || event.type() == QEvent::ShortcutOverride;
    if (!press && event.type() != QEvent::KeyRelease) return;
    // The window system's clock is 32 bits wide.
    const Stamp now{press ? QEvent::KeyPress : QEvent::KeyRelease, event.key(),
                    static_cast<quint32>(event.timestamp())};
    // A ShortcutOverride and its KeyPress map to one stamp, so each press is judged once.
    if (now == m_last) return;
    // A press counts as a repeat when flagged auto-repeat or when it has the same key and
    // timestamp as the release just before it.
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
