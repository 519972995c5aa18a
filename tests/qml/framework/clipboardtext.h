#pragma once
// The application's clipboard as the tests read and set it: what a paste would get.

#include <QObject>
#include <QString>

class ClipboardText : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE QString text() const;
    Q_INVOKABLE void setText(const QString& text) const;
};
