#pragma once
// Drives a QML window as a user would: finds what is shown on it and clicks it.

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <functional>

class WindowDriver {
public:
    explicit WindowDriver(QQuickWindow* window) : m_window(window) {}

    // The first item on screen (visible, inside the window) that satisfies `match`.
    QQuickItem* find(const std::function<bool(QQuickItem*)>& match) const;
    QQuickItem* findNamed(const QString& objectName) const;
    // The named item on screen inside `scope`.
    QQuickItem* findNamedIn(QQuickItem* scope, const QString& objectName) const;

    // Serves the GUI thread's events until `done`, at most `ms`.
    static bool waitFor(const std::function<bool()>& done, int ms = 60000);
    // Waits until the named item is on screen, then clicks its centre. False when it never showed.
    bool clickNamed(const QString& objectName, QQuickItem* scope = nullptr);
    void click(QQuickItem* item);

private:
    bool onScreen(QQuickItem* item) const;
    QQuickItem* search(QQuickItem* item, const std::function<bool(QQuickItem*)>& match) const;

    QQuickWindow* m_window;
};
