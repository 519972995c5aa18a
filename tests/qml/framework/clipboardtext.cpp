/*
 * Passes reads and writes straight to the application clipboard from QGuiApplication.
 */
#include "clipboardtext.h"

#include <QClipboard>
#include <QGuiApplication>

QString ClipboardText::text() const { return QGuiApplication::clipboard()->text(); }

void ClipboardText::setText(const QString& text) const {
    QGuiApplication::clipboard()->setText(text);
}
