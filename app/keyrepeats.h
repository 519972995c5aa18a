#pragma once
// Whether the key press being handled repeats a key held down, for the dialogs, which answer
// only keys pressed afresh. The window system flags its repeats only when it finds a repeat's
// press queued behind its release; on a loaded machine it does not yet, and the repeats come as
// plain releases and presses. A repeat's release and press still carry the same time, which a
// key let go and pressed again by hand never does.

#include <QEvent>
#include <QObject>

class QCoreApplication;
class QKeyEvent;

class KeyRepeats : public QObject {
    Q_OBJECT

public:
    // Watches the application's key events from now on.
    explicit KeyRepeats(QCoreApplication* application);

    Q_INVOKABLE bool pressRepeats() const { return m_pressRepeats; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Stamp {
        QEvent::Type type = QEvent::None;
        int key = 0;
        quint32 time = 0;
        bool operator==(const Stamp& other) const {
            return type == other.type && key == other.key && time == other.time;
        }
    };

    // A press comes as a shortcut override and then as the press, each maybe to more than one
    // receiver: only its first sight counts.
    void see(const QKeyEvent& event);

    Stamp m_last;
    bool m_pressRepeats = false;
};
