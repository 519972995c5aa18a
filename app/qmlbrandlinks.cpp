/*
 * Publishes three link texts that the build sets to a QML context; the #error checks stop a build
 * that leaves any of them unset.
 */
#include "qmlbrandlinks.h"

#include <QQmlContext>

#ifndef VOR_SUPPORT_EMAIL
#error "VOR_SUPPORT_EMAIL must be set by the build"
#endif
#ifndef VOR_HELP_HOST
#error "VOR_HELP_HOST must be set by the build"
#endif
#ifndef VOR_RELEASE_NOTES_HOST
#error "VOR_RELEASE_NOTES_HOST must be set by the build"
#endif

void publishBrandLinks(QQmlContext* context) {
    // QStringLiteral needs each macro to expand to a string literal.
    context->setContextProperty(QStringLiteral("supportEmail"), QStringLiteral(VOR_SUPPORT_EMAIL));
    context->setContextProperty(QStringLiteral("helpHost"), QStringLiteral(VOR_HELP_HOST));
    context->setContextProperty(QStringLiteral("releaseNotesHost"),
                                QStringLiteral(VOR_RELEASE_NOTES_HOST));
}
