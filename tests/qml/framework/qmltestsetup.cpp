/*
 * Prepares the QML test run. The constructor picks the offscreen platform and the software
 * renderer, and each new engine gets a fresh fake controller and model, the test helpers and the
 * brand links as context properties. The engine's quit signal and the http and https handlers both
 * lead to the fake controller, so nothing quits or opens a browser.
 */
#include "qmltestsetup.h"

#include <QDesktopServices>
#include <QQmlContext>
#include <QQmlEngine>

#include "clipboardtext.h"
#include "fakecvorkey.h"
#include "fakemodel.h"
#include "heldkey.h"
#include "imagedigest.h"
#include "qmlbrandlinks.h"
#include "warninglog.h"
#include "windowpointer.h"

QmlTestSetup::QmlTestSetup() {
    // Runs before the application object exists, so the platform is still to be chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
}

void QmlTestSetup::qmlEngineAvailable(QQmlEngine* engine) {
    // Each fake is parented to the engine, so it is deleted with that engine and the next engine
    // starts from new fakes with no recorded calls.
    auto* key = new FakeCVorKey(engine);
    auto* model = new FakeModel(engine);
    engine->rootContext()->setContextProperty(QStringLiteral("cvorKey"), key);
    engine->rootContext()->setContextProperty(QStringLiteral("myModel"), model);
    engine->rootContext()->setContextProperty(QStringLiteral("imageDigest"),
                                              new ImageDigest(engine));
    engine->rootContext()->setContextProperty(QStringLiteral("heldKey"), new HeldKey(engine));
    engine->rootContext()->setContextProperty(QStringLiteral("warningLog"), new WarningLog(engine));
    engine->rootContext()->setContextProperty(QStringLiteral("windowPointer"),
                                              new WindowPointer(engine));
    engine->rootContext()->setContextProperty(QStringLiteral("clipboard"),
                                              new ClipboardText(engine));
    publishBrandLinks(engine->rootContext());
    // Qt.quit only emits this signal, and recording it here keeps the run going.
    QObject::connect(engine, &QQmlEngine::quit, key,
                     [key] { key->calls()->record(QStringLiteral("Qt.quit")); });
    // QDesktopServices now calls the controller's openUrl slot for these two schemes instead of
    // the system's browser.
    for (const char* scheme : {"http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), key, "openUrl");
}
