/*
 * Drives the demo program from a script: each line of the --states file is one step that plugs
 * simulated tokens, configures the simulated update server, waits on or sets QML properties,
 * invokes methods, clicks, hovers or saves screenshots into --shots. next() walks the lines and
 * hands each to run(). A step that finishes at once returns true and the walk goes on. A step that
 * must wait returns false and later resumes the walk through pollUntil, which calls next() once
 * its condition holds. fail() ends the program with status 1, and reaching the last line ends it
 * with 0.
 */
#include "demodriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "bytes.h"
#include "demoserver.h"
#include "simtoken.h"
#include "simupdateserver.h"

namespace {

constexpr int kWaitSeconds = 60;
// Each wait checks its condition every 50 ms and gives up after 60 s, which is 1200 checks.
constexpr int kPollMs = 50;
constexpr int kImageLoading = 2;  // Image.Loading

class DemoDriver : public QObject {
public:
    DemoDriver(QStringList steps, QString shotDir)
        : m_steps(std::move(steps)), m_shotDir(std::move(shotDir)) {}

    bool startServer() { return startDemoServer(m_server); }

    void begin() {
        // Deferring to the event loop lets the window finish its set-up before the first step
        // runs.
        QTimer::singleShot(0, this, [this] { next(); });
    }

    void stop() {
        unplugAll();
        m_server.stop();
    }

private:
    void next() {
        while (m_index < m_steps.size()) {
            // m_index is advanced before the step runs, so fail() reports the step's one-based
            // file line. Blank lines and lines starting with '#' are skipped but still counted.
            const QString line = m_steps.at(m_index++).trimmed();
            if (line.isEmpty() || line.startsWith('#')) continue;
            std::printf("demo step: %s\n", qPrintable(line));
            // The output is flushed per step, so progress shows even if the program dies mid-step.
            std::fflush(stdout);
            if (!run(line.split(' ', Qt::SkipEmptyParts))) return;
        }
        QCoreApplication::exit(0);
    }

    void fail(const QString& why) {
        std::fprintf(stderr, "demo step %d failed: %s\n", m_index, qPrintable(why));
        QCoreApplication::exit(1);
    }

    // Runs one step; false when it ends the run or continues later by itself.
    bool run(const QStringList& w) {
        // The line is non-empty and split without empty parts, so there is always a first word.
        // Wrong word counts fall through to "unknown step".
        const QString& op = w.at(0);
        if (op == "plug") return plug(w);
        if (op == "unplug") {
            unplugAll();
            return true;
        }
        if (op == "server") return server(w);
        if (op == "token") return token(w);
        if (op == "until" && w.size() >= 3) return waitProperty(w);
        if (op == "set" && w.size() == 3) return setProperty(w.at(1), w.at(2));
        if (op == "invoke" && w.size() >= 3) return invoke(w);
        // Coordinates that are not numbers read as 0.
        if (op == "click" && w.size() == 3) return click(QPointF(w.at(1).toInt(), w.at(2).toInt()));
        if (op == "click" && w.size() == 2)
            return onItem(w.at(1), [this](QPointF at) { return click(at); });
        if (op == "hover" && w.size() == 2)
            return onItem(w.at(1), [this](QPointF at) { return hover(at); });
        if (op == "shot" && w.size() == 2) return shot(w.at(1));
        if (op == "close" && w.size() == 1) return closeRefused();
        fail("unknown step");
        return false;
    }

    void unplugAll() {
        for (auto& token : m_tokens) token->unplug();
        m_tokens.clear();
    }

    // "AID:VERSION", both hex.
    static bool addApplet(vorsim::TokenState& state, const QString& text) {
        // Everything before the first colon is the AID, and everything after it is the version.
        // For example, "0102:1A" gives version 0x1A. A repeated AID overwrites the earlier
        // version.
        const auto aid = vorsim::fromHex(text.section(':', 0, 0).toStdString());
        bool ok = false;
        const uint32_t version = text.section(':', 1).toUInt(&ok, 16);
        if (!aid || !ok) return false;
        state.applets[*aid] = version;
        return true;
    }

    // Four hex digits, as the token reports its versions.
    static bool readVersion(const QString& text, uint16_t& version) {
        bool ok = false;
        const uint value = text.toUInt(&ok, 16);
        // "0102" gives 0x0102. "102" is refused, because it is not four digits.
        if (!ok || text.size() != 4) return false;
        version = static_cast<uint16_t>(value);
        return true;
    }

    bool plug(const QStringList& w) {
        vorsim::TokenOptions options;
        options.keepsReceived = false;
        // noapplets is handled before the loop, so applet= words add to the emptied list whatever
        // their order on the line.
        if (w.contains("noapplets")) options.state.applets.clear();
        for (const QString& word : w.mid(1)) {
            if (word == "noapplets")
                continue;
            else if (word == "cloned")
                options.counterfeit = vorsim::Counterfeit::ClonedCertificate;
            else if (word == "selfsigned")
                options.counterfeit = vorsim::Counterfeit::SelfSigned;
            else if (word == "bootloader")
                options.state.mode = vorsim::TokenMode::Bootloader;
            else if (word.startsWith("applet=") && addApplet(options.state, word.mid(7)))
                continue;
            else if (word.startsWith("firmware=") &&
                     readVersion(word.mid(9), options.state.firmwareVersion))
                continue;
            else if (word.startsWith("bluetooth=") &&
                     readVersion(word.mid(10), options.state.bluetoothVersion))
                continue;
            else if (word == "corrupted")
                options.state.firmwareIntact = false;
            else if (word == "refused")
                options.faults.openError = EACCES;
            else if (word == "unreadable")
                options.faults.readFailsAfter = 0;
            else if (word.startsWith("serial=") && word.size() == 7 + 16)
                options.state.serial = word.mid(7).toStdString();
            else if (word != "genuine") {
                fail("unknown token kind " + word);
                return false;
            }
        }
        // The newest token is last, and the token step and "token.holding" act on it.
        m_tokens.push_back(vorsim::SimToken::plugNew(options));
        return true;
    }

    bool token(const QStringList& w) {
        if (m_tokens.empty()) {
            fail("no token plugged");
            return false;
        }
        const auto& last = m_tokens.back();
        if (w.size() == 2 && w.at(1) == "release") {
            // Release goes to the first token found holding a line, or to the newest one if none
            // holds.
            const auto holder = std::find_if(m_tokens.begin(), m_tokens.end(),
                                             [](const auto& token) { return token->holding(); });
            (holder != m_tokens.end() ? *holder : last)->releaseHold();
            return true;
        }
        if (w.size() < 3 || w.at(1) != "hold") {
            fail("token hold LINE [LINE...] | token release");
            return false;
        }
        for (const QString& word : w.mid(2)) {
            bool ok = false;
            const int line = word.toInt(&ok);
            // Script lines count from 1, so 0, negative numbers or non-numbers fail the step.
            if (!ok || line < 1) {
                fail("not a script line: " + word);
                return false;
            }
            last->holdAtLine(line);
        }
        return true;
    }

    bool server(const QStringList& w) {
        if (w.size() == 2 && w.at(1) == "reset") {
            m_server.controls().reset();
            return true;
        }
        // Three words are accepted only as "METHOD unavailable"; every other setting needs four
        // words.
        const bool unavailable = w.size() == 3 && w.at(2) == "unavailable";
        if (w.size() != 4 && !unavailable) {
            fail(
                "server METHOD delay MS | server METHOD code CODE | server METHOD unavailable"
                " | server reset");
            return false;
        }
        for (std::size_t i = 0; i < vorsim::kSimMethodCount; ++i) {
            if (w.at(1) != QLatin1String(vorsim::kSimMethodNames[i])) continue;
            const auto method = static_cast<vorsim::SimMethod>(i);
            // The control is read, changed and written back, so the method's other settings stay
            // as they were.
            vorsim::SimMethodControl control = m_server.controls().get(method);
            if (unavailable)
                control.transportFailure = true;
            else if (w.at(2) == "delay")
                control.delay = std::chrono::milliseconds(w.at(3).toInt());
            else if (w.at(2) == "code")
                control.forcedCode = w.at(3).toStdString();
            m_server.controls().set(method, control);
            return true;
        }
        fail("unknown server method " + w.at(1));
        return false;
    }

    QQuickWindow* window() const {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (auto* quick = qobject_cast<QQuickWindow*>(w)) return quick;
        return nullptr;
    }

    QObject* object(const QString& path) const {
        QQuickWindow* win = window();
        if (!win) return nullptr;
        const QStringList parts = path.split('.');
        QObject* o = nullptr;
        // The first part of the path names either one of the two context properties or an item by
        // objectName under the window's content. Each later part follows a property holding an
        // object, or failing that a named descendant. A null at any point ends with null.
        if (parts.at(0) == "myModel" || parts.at(0) == "cvorKey")
            o = qvariant_cast<QObject*>(
                QQmlEngine::contextForObject(win)->contextProperty(parts.at(0)));
        else
            o = descendant(win->contentItem(), parts.at(0));
        for (int i = 1; o && i < parts.size(); ++i) {
            const QByteArray name = parts.at(i).toLatin1();
            if (o->metaObject()->indexOfProperty(name) >= 0)
                o = qvariant_cast<QObject*>(o->property(name));
            else
                o = descendant(o, parts.at(i));
        }
        return o;
    }

    // Views create their delegates without a parent object, so items are looked for among
    // the visual children as well.
    static QObject* descendant(QObject* o, const QString& name) {
        // findChild searches QObject children recursively. The visual children are then walked
        // depth-first.
        if (QObject* child = o->findChild<QObject*>(name)) return child;
        auto* item = qobject_cast<QQuickItem*>(o);
        if (!item) return nullptr;
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == name) return child;
            if (QObject* found = descendant(child, name)) return found;
        }
        return nullptr;
    }

    // Checks `done` now and then every few milliseconds until it holds, then goes on with
    // `then` (the next step unless given); fails once kWaitSeconds have passed.
    void pollUntil(
        std::function<bool()> done, const QString& what, std::function<void()> then = {},
        std::function<QString()> found = [] { return QString(); }) {
        if (!then) then = [this] { next(); };
        // Even when the condition already holds, the continuation is queued rather than called.
        // That way the current step returns false before next() runs again, instead of re-entering
        // the loop inside itself.
        if (done()) {
            QTimer::singleShot(0, this, then);
            return;
        }
        auto timer = new QTimer(this);
        // The countdown is shared by every copy of the lambda, so each tick removes one of the
        // 1200 checks.
        auto left = std::make_shared<int>(kWaitSeconds * 1000 / kPollMs);
        connect(timer, &QTimer::timeout, this, [this, timer, left, done, what, then, found] {
            if (done()) {
                // The timer is deleted later because this code runs inside its own timeout.
                timer->deleteLater();
                then();
            } else if (--*left <= 0) {
                timer->deleteLater();
                fail("timed out waiting for " + what + "; " + found());
            }
        });
        timer->start(kPollMs);
    }

    bool setProperty(const QString& path, const QString& value) {
        // The path splits at its last dot: "a.b.c" sets property "c" on object "a.b". The step
        // fails when the object is missing or setProperty returns false.
        const int dot = path.lastIndexOf('.');
        QObject* o = object(path.left(dot));
        if (!o || !o->setProperty(qPrintable(path.mid(dot + 1)), value)) {
            fail("cannot set " + path);
            return false;
        }
        return true;
    }

    bool waitProperty(const QStringList& w) {
        const int dot = w.at(1).lastIndexOf('.');
        const QString holder = w.at(1).left(dot);
        const QByteArray name = w.at(1).mid(dot + 1).toLatin1();
        // Value words are joined with single spaces, so "until x.text Hello  World" waits for
        // "Hello World". The comparison is on text.
        const QString value = w.mid(2).join(' ');
        pollUntil([this, holder, name, value] { return read(holder, name) == value; },
                  w.at(1) + " == " + value, {},
                  [this, holder, name] { return "it reads " + read(holder, name); });
        // The poll continues the walk, so the step returns false.
        return false;
    }

    // A property as text; "token.holding" tells whether the last token plugged holds a line.
    QString read(const QString& holder, const QByteArray& name) const {
        if (holder == "token" && name == "holding")
            return !m_tokens.empty() && m_tokens.back()->holding() ? "true" : "false";
        QObject* o = object(holder);
        // A missing object reads as an empty string and simply keeps the wait going.
        return o ? o->property(name).toString() : QString();
    }

    bool invoke(const QStringList& w) {
        QObject* o = object(w.at(1));
        if (!o) {
            fail("no object " + w.at(1));
            return false;
        }
        const QStringList texts = w.mid(3);
        const QMetaObject* meta = o->metaObject();
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            // The first method in meta-object order with a matching name and parameter count is
            // used.
            if (m.name() != w.at(2).toLatin1() || m.parameterCount() != texts.size()) continue;
            std::vector<QVariant> values;
            for (int p = 0; p < texts.size(); ++p) {
                // "true" and "false" become booleans, and every other word stays text. Each is
                // then converted to the parameter's type, and the step fails if that conversion is
                // refused.
                QVariant v = texts.at(p) == "true"    ? QVariant(true)
                             : texts.at(p) == "false" ? QVariant(false)
                                                      : QVariant(texts.at(p));
                if (!v.convert(m.parameterType(p))) {
                    fail("argument " + texts.at(p) + " does not fit");
                    return false;
                }
                values.push_back(v);
            }
            // The unused slots stay default-constructed and pass nothing.
            QGenericArgument args[10];
            for (std::size_t p = 0; p < values.size() && p < 10; ++p)
                args[p] = QGenericArgument(values[p].typeName(), values[p].constData());
            if (!m.invoke(o, Qt::DirectConnection, args[0], args[1], args[2], args[3], args[4],
                          args[5], args[6], args[7], args[8], args[9])) {
                fail("cannot invoke " + w.at(2));
                return false;
            }
            return true;
        }
        fail("no method " + w.at(2) + " with " + QString::number(texts.size()) + " arguments");
        return false;
    }

    // The window's close goes the way the window manager's does (a close event); closed, the
    // window would end the program, so a close it accepts fails the run.
    bool closeRefused() {
        QQuickWindow* win = window();
        // close() returns true when the window accepted the close event, so only a refusal lets
        // the run continue.
        if (!win || win->close()) {
            fail("the window closed");
            return false;
        }
        return true;
    }

    // Whether the busy overlay lies over the item: it covers the window but not its popups.
    bool underBusyOverlay(const QQuickItem* item) const {
        const auto* overlay = qobject_cast<QQuickItem*>(object("busyOverlay"));
        // A missing or hidden overlay covers nothing. An item with a popup item among its
        // ancestors lies above the overlay.
        if (!overlay || !overlay->isVisible()) return false;
        for (const QQuickItem* up = item; up; up = up->parentItem())
            if (up->inherits("QQuickPopupItem")) return false;
        return true;
    }

    // Runs `act` at the centre of the named item, which must be shown, once the busy overlay
    // no longer lies over it, as a person waits for it to go before reaching for a control.
    // The rows of a page may be in place a moment before the operation that built them ends.
    bool onItem(const QString& path, const std::function<bool(QPointF)>& act) {
        // The QPointer lets the item vanish during the wait. A vanished item ends the wait, and
        // the continuation then fails with "no visible item".
        QPointer<QQuickItem> item = qobject_cast<QQuickItem*>(object(path));
        if (!item || !item->isVisible() || item->window() != window()) {
            fail("no visible item " + path);
            return false;
        }
        pollUntil(
            [this, item] { return !item || !underBusyOverlay(item); },
            "the busy overlay to leave " + path,
            [this, item, path, act] {
                if (!item || !item->isVisible()) {
                    fail("no visible item " + path);
                } else if (act(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)))) {
                    // A false result has already called fail(), so the walk goes on only after
                    // success.
                    next();
                }
            });
        return false;
    }

    bool sendMouse(QEvent::Type type, QPointF at, Qt::MouseButton button,
                   Qt::MouseButtons buttons) {
        QQuickWindow* win = window();
        if (!win) {
            fail("no window");
            return false;
        }
        // The global position is derived from the window's mapping. sendEvent delivers the event
        // synchronously.
        QMouseEvent event(type, at, win->mapToGlobal(at.toPoint()), button, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(win, &event);
        return true;
    }

    bool click(QPointF at) {
        // The release carries no buttons, since none are held afterwards. If the press fails, no
        // release is sent.
        return sendMouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton) &&
               sendMouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }

    bool hover(QPointF at) { return sendMouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }

    // A Behavior is still animating while its property has not reached the value written.
    // Read through the meta-object: styles made for older imports do not see these properties
    // in QML.
    static bool behaviorsDone(QQuickItem* item) {
        for (QObject* child : item->children()) {
            if (!child->inherits("QQuickBehavior") || !child->property("enabled").toBool())
                continue;
            // A Behavior that is disabled, has no target value, or whose targetProperty is not a
            // QQmlProperty is skipped. The others must have reached their target value.
            const QVariant target = child->property("targetValue");
            const QVariant property = child->property("targetProperty");
            if (!target.isValid() || qstrcmp(property.typeName(), "QQmlProperty") != 0) continue;
            if (static_cast<const QQmlProperty*>(property.constData())->read() != target)
                return false;
        }
        return true;
    }

    // What a screenshot waits for below the window: no picture still loading, no popup (tool
    // tips included) in the middle of opening or closing, no Behavior on its way.
    static bool settled(QQuickItem* item) {
        // A hidden item counts as settled, and its children are not visited.
        if (!item->isVisible()) return true;
        if (item->inherits("QQuickImageBase") && item->property("status").toInt() == kImageLoading)
            return false;
        QObject* popup = item->parent();
        // A popup item whose parent Popup is visible but not yet opened is still opening or
        // closing.
        if (item->inherits("QQuickPopupItem") && popup && popup->inherits("QQuickPopup") &&
            !popup->property("opened").toBool())
            return false;
        if (!behaviorsDone(item)) return false;
        for (QQuickItem* child : item->childItems())
            if (!settled(child)) return false;
        return true;
    }

    bool shot(const QString& name) {
        pollUntil(
            [this] {
                QQuickWindow* win = window();
                // The window must be exposed before anything can be grabbed.
                return win && win->isExposed() && settled(win->contentItem());
            },
            "the window to settle",
            [this, name] {
                // The picture is saved as NAME.png in the screenshot directory. The saved path is
                // printed so the caller can find it.
                const QString file = QDir(m_shotDir).filePath(name + ".png");
                if (!window()->grabWindow().save(file)) {
                    fail("cannot save " + file);
                    return;
                }
                std::printf("screenshot: %s\n", qPrintable(file));
                std::fflush(stdout);
                next();
            });
        return false;
    }

    // This holds every line of the file, blank and comment lines included, so indices match file
    // lines.
    QStringList m_steps;
    QString m_shotDir;
    int m_index = 0;
    vorsim::SimUpdateServer m_server;
    std::vector<std::shared_ptr<vorsim::SimToken>> m_tokens;
};

// The guarded pointer becomes null once the driver is deleted at quit.
QPointer<DemoDriver> driver;

QString optionValue(const QStringList& args, const QString& name) {
    const int i = args.indexOf(name);
    // This is the word after the option's name, or empty when the option is missing or is the last
    // argument.
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

}  // namespace

bool startDemoDriver() {
    const QStringList args = QCoreApplication::arguments();
    const QString stepsFile = optionValue(args, "--states");
    // Without --states the driver does nothing and reports false. With it, a bad file or shot
    // directory exits with 2 and a failed server start exits with 1.
    if (stepsFile.isEmpty()) return false;
    const QString shotDir = optionValue(args, "--shots");
    QFile file(stepsFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || shotDir.isEmpty() ||
        !QDir().mkpath(shotDir)) {
        std::fprintf(stderr, "usage: quorvix-demo --states FILE --shots DIR\n");
        std::exit(2);
    }
    // Lines are split on newlines only, so step numbers match the file's lines.
    driver = new DemoDriver(QTextStream(&file).readAll().split('\n'), shotDir);
    if (!driver->startServer()) {
        std::fprintf(stderr, "the simulated update server did not start\n");
        std::exit(1);
    }
    // The steps start once the window exists; tokens and server go before static teardown.
    QTimer::singleShot(0, driver, [] { driver->begin(); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        driver->stop();
        delete driver;
    });
    return true;
}
