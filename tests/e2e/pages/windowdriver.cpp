/*
 * Finds items in a QML window by walking its item tree depth-first from the content item,
 * accepting only matches that are visible and centred inside the window. It clicks them by sending
 * a left mouse click at their centre in scene coordinates. clickNamed first waits, serving GUI
 * events, until the item shows.
 */
#include "windowdriver.h"

#include <QTest>

#include "eventwait.h"

// An item counts as on screen only if its centre lies inside the window, so an item scrolled half
// out still counts.
bool WindowDriver::onScreen(QQuickItem* item) const {
    if (!item->isVisible() || item->opacity() <= 0 || item->width() <= 0 || item->height() <= 0)
        return false;
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRectF(0, 0, m_window->width(), m_window->height()).contains(rect.center());
}

QQuickItem* WindowDriver::search(QQuickItem* item,
                                 const std::function<bool(QQuickItem*)>& match) const {
    // A hidden item hides its whole subtree, so the walk skips its children.
    if (!item->isVisible()) return nullptr;
    // A match that is off screen does not end the search; its children are still searched.
    if (match(item) && onScreen(item)) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = search(child, match)) return found;
    }
    return nullptr;
}

QQuickItem* WindowDriver::find(const std::function<bool(QQuickItem*)>& match) const {
    return search(m_window->contentItem(), match);
}

QQuickItem* WindowDriver::findNamed(const QString& objectName) const {
    return find([&](QQuickItem* item) { return item->objectName() == objectName; });
}

QQuickItem* WindowDriver::findNamedIn(QQuickItem* scope, const QString& objectName) const {
    return search(scope, [&](QQuickItem* item) { return item->objectName() == objectName; });
}

bool WindowDriver::waitFor(const std::function<bool()>& done, int ms) {
    return vortest::waitServingEvents(done, ms);
}

bool WindowDriver::clickNamed(const QString& objectName, QQuickItem* scope) {
    QQuickItem* item = nullptr;
    // The lambda keeps the last item found, so the click goes to the same item that ended the
    // wait.
    if (!waitFor([&] {
            item = scope ? findNamedIn(scope, objectName) : findNamed(objectName);
            return item != nullptr;
        }))
        return false;
    click(item);
    return true;
}

void WindowDriver::click(QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}
