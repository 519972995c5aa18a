#pragma once
// The maker's addresses that the screens name or open, published to QML as plain texts:
// "supportEmail", "helpHost" (hardware help pages) and "releaseNotesHost" (release notes under
// "<releaseNotesHost>/updatelog/"). They are build settings.

class QQmlContext;

void publishBrandLinks(QQmlContext* context);
