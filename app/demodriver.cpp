/*
 * Drives the demo from a step file. startDemoDriver reads --states and --shots, starts a simulated
 * update server whose target it writes to ip_config.info, and schedules the driver for when the
 * event loop runs. next takes lines in order and hands each to run. A step either finishes at
 * once, or returns false and has a timer call next later, as pause, wait and until do. A failing
 * step exits the application with code 1, and the end of the list exits with 0. Tokens stay
 * plugged while m_tokens holds them.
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
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "bytes.h"
#include "simtoken.h"
#include "simupdateserver.h"

namespace {

constexpr int kDefaultWaitSeconds = 30;
constexpr int kPollMs = 50;

// Slot target for any signal: the wait step connects a signal of its choice to `fired`.
class SignalCatcher : public QObject {
    Q_OBJECT
public:
    // Stays true once set; each wait step makes its own catcher.
    bool seen = false;
public slots:
    void fired() { seen = true; }
};

class DemoDriver : public QObject {
public:
    DemoDriver(QStringList steps, QString shotDir)
        : m_steps(std::move(steps)), m_shotDir(std::move(shotDir)) {}

    bool startServer() {
        // The address written below is the target the started server reports, so the port does not
        // have to be chosen here.
        if (!m_server.start("127.0.0.1", 0)) return false;
        // Read by the model's constructor, which runs after this start-up function.
        QFile config(QDir(QCoreApplication::applicationDirPath()).filePath("ip_config.info"));
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        config.write(QByteArray::fromStdString(m_server.target()) + "\n");
        return true;
    }

    void begin() {
        // Deferred so that next runs from the event loop, after the caller of begin has returned.
        QTimer::singleShot(0, this, [this] { next(); });
    }

    void stop() {
        unplugAll();
        m_server.stop();
    }

private:
    void next() {
        while (m_index < m_steps.size()) {
            // m_index counts every line, blank and comment lines included, and is advanced before
            // the step runs. A failure therefore reports the step's 1-based line number in the
            // file; a bad first line reports step 1.
            const QString line = m_steps.at(m_index++).trimmed();
            if (line.isEmpty() || line.startsWith('#')) continue;
            std::printf("demo step: %s\n", qPrintable(line));
            std::fflush(stdout);
            // false means either the run is ending in failure or a timer will call next again;
            // either way this loop stops.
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
        // A trimmed non-blank line splits into at least one word, so at(0) exists. A known word
        // with the wrong number of arguments falls through to "unknown step".
        const QString& op = w.at(0);
        if (op == "plug") return plug(w);
        if (op == "unplug") {
            unplugAll();
            return true;
        }
        if (op == "server") return server(w);
        if (op == "wait" && w.size() >= 3) return waitSignal(w);
        if (op == "until" && w.size() >= 3) return waitProperty(w);
        if (op == "set" && w.size() == 3) return setProperty(w.at(1), w.at(2));
        if (op == "invoke" && w.size() >= 3) return invoke(w);
        if (op == "click" && w.size() == 3) return click(w.at(1).toInt(), w.at(2).toInt());
        if (op == "pause" && w.size() == 2) {
            QTimer::singleShot(w.at(1).toInt(), this, [this] { next(); });
            return false;
        }
        if (op == "shot" && w.size() == 2) return shot(w.at(1));
        fail("unknown step");
        return false;
    }

    void unplugAll() {
        for (auto& token : m_tokens) token->unplug();
        m_tokens.clear();
    }

    // "AID:VERSION", both hex.
    static bool addApplet(vorsim::TokenState& state, const QString& text) {
        const auto aid = vorsim::fromHex(text.section(':', 0, 0).toStdString());
        bool ok = false;
        // Everything after the first colon is the version, read as hex; an AID given twice keeps
        // the last version.
        const uint32_t version = text.section(':', 1).toUInt(&ok, 16);
        if (!aid || !ok) return false;
        state.applets[*aid] = version;
        return true;
    }

    // Four hex digits, as the token reports its versions.
    static bool readVersion(const QString& text, uint16_t& version) {
        bool ok = false;
        const uint value = text.toUInt(&ok, 16);
        // Exactly four characters: "0102" gives 0x0102, while "102" is refused even though it
        // parses.
        if (!ok || text.size() != 4) return false;
        version = static_cast<uint16_t>(value);
        return true;
    }

    bool plug(const QStringList& w) {
        vorsim::TokenOptions options;
        // Words apply in order, so a later counterfeit kind replaces an earlier one. A plug with
        // no words gives a genuine token with default options.
        for (const QString& word : w.mid(1)) {
            if (word == "cloned")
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
            else if (word != "genuine") {
                fail("unknown token kind " + word);
                return false;
            }
        }
        // Each plug adds a new token; earlier tokens stay plugged until an unplug step or quit.
        m_tokens.push_back(vorsim::SimToken::plugNew(options));
        return true;
    }

    bool server(const QStringList& w) {
        if (w.size() == 2 && w.at(1) == "reset") {
            m_server.controls().reset();
            return true;
        }
        if (w.size() != 4) {
            fail("server METHOD delay MS | server METHOD code CODE | server reset");
            return false;
        }
        for (std::size_t i = 0; i < vorsim::kSimMethodCount; ++i) {
            if (w.at(1) != QLatin1String(vorsim::kSimMethodNames[i])) continue;
            const auto method = static_cast<vorsim::SimMethod>(i);
            // Read first and written back, so changing the delay keeps a forced code set earlier,
            // and the other way round.
            vorsim::SimMethodControl control = m_server.controls().get(method);
            if (w.at(2) == "delay")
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
        // These two names are context properties of the window's QML context. Any other first part
        // is looked up as a child object by objectName.
        if (parts.at(0) == "myModel" || parts.at(0) == "cvorKey")
            o = qvariant_cast<QObject*>(
                QQmlEngine::contextForObject(win)->contextProperty(parts.at(0)));
        else
            o = win->findChild<QObject*>(parts.at(0));
        for (int i = 1; o && i < parts.size(); ++i)
            o = qvariant_cast<QObject*>(o->property(qPrintable(parts.at(i))));
        return o;
    }

    // Polls `done` every few milliseconds until it holds or `seconds` pass.
    void pollUntil(std::function<bool()> done, int seconds, const QString& what) {
        auto timer = new QTimer(this);
        // Shared because the lambda is copied into the connection. A 30 s bound gives 30000 / 50 =
        // 600 ticks. done is tested before the count, so it still wins on the last tick, and a 0 s
        // bound fails after one tick.
        auto left = std::make_shared<int>(seconds * 1000 / kPollMs);
        connect(timer, &QTimer::timeout, this, [this, timer, left, done, what] {
            if (done()) {
                // Deleted later, not at once, because this lambda runs from the timer's own
                // timeout.
                timer->deleteLater();
                next();
            } else if (--*left <= 0) {
                timer->deleteLater();
                fail("timed out waiting for " + what);
            }
        });
        timer->start(kPollMs);
    }

    bool waitSignal(const QStringList& w) {
        QObject* o = object(w.at(1));
        if (!o) {
            fail("no object " + w.at(1));
            return false;
        }
        const QMetaObject* meta = o->metaObject();
        QMetaMethod signal;
        // There is no break, so among overloads with this name the last one listed is used.
        for (int i = 0; i < meta->methodCount(); ++i)
            if (meta->method(i).methodType() == QMetaMethod::Signal &&
                meta->method(i).name() == w.at(2).toLatin1())
                signal = meta->method(i);
        if (!signal.isValid()) {
            fail("no signal " + w.at(2));
            return false;
        }
        // Owned by the polling lambda, so the catcher and its connection last until the timer
        // goes. Only emissions after this step are seen.
        auto catcher = std::make_shared<SignalCatcher>();
        // Queued: the screens' own handlers of the same emission run first.
        connect(o, signal, catcher.get(),
                catcher->metaObject()->method(catcher->metaObject()->indexOfSlot("fired()")),
                Qt::QueuedConnection);
        const int seconds = w.size() > 3 ? w.at(3).toInt() : kDefaultWaitSeconds;
        pollUntil([catcher] { return catcher->seen; }, seconds, w.at(1) + "." + w.at(2));
        return false;
    }

    bool setProperty(const QString& path, const QString& value) {
        const int dot = path.lastIndexOf('.');
        QObject* o = object(path.left(dot));
        // QObject::setProperty returns false for a name that is not a declared property, and that
        // fails the step.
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
        const QString value = w.at(2);
        const int seconds = w.size() > 3 ? w.at(3).toInt() : kDefaultWaitSeconds;
        pollUntil(
            [this, holder, name, value] {
                // Resolved again on every tick, so the holder may appear during the wait, as a
                // loaded page item does.
                QObject* o = object(holder);
                // Compared as text, so VALUE must match the property's string form.
                return o && o->property(name).toString() == value;
            },
            seconds, w.at(1) + " == " + value);
        return false;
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
            // The first method with this name and argument count is taken. A conversion failure
            // ends the step instead of trying another overload.
            if (m.name() != w.at(2).toLatin1() || m.parameterCount() != texts.size()) continue;
            std::vector<QVariant> values;
            for (int p = 0; p < texts.size(); ++p) {
                QVariant v = texts.at(p) == "true"    ? QVariant(true)
                             : texts.at(p) == "false" ? QVariant(false)
                                                      : QVariant(texts.at(p));
                if (!v.convert(m.parameterType(p))) {
                    fail("argument " + texts.at(p) + " does not fit");
                    return false;
                }
                values.push_back(v);
            }
            // Unused slots stay empty arguments, which invoke treats as absent. values keeps the
            // converted data alive through the call.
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

    bool click(int x, int y) {
        QQuickWindow* win = window();
        if (!win) {
            fail("no window");
            return false;
        }
        const QPointF at(x, y);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The release carries no pressed buttons, because no button is held after it.
            QMouseEvent event(type, at, win->mapToGlobal(at.toPoint()), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            // sendEvent delivers synchronously, so press and release are handled before the step
            // ends.
            QCoreApplication::sendEvent(win, &event);
        }
        return true;
    }

    bool shot(const QString& name) {
        QQuickWindow* win = window();
        if (!win) {
            fail("no window");
            return false;
        }
        const QString file = QDir(m_shotDir).filePath(name + ".png");
        if (!win->grabWindow().save(file)) {
            fail("cannot save " + file);
            return false;
        }
        std::printf("screenshot: %s\n", qPrintable(file));
        return true;
    }

    QStringList m_steps;
    QString m_shotDir;
    // Index of the next line to read, not of the next step.
    int m_index = 0;
    vorsim::SimUpdateServer m_server;
    std::vector<std::shared_ptr<vorsim::SimToken>> m_tokens;
};

// Turns null once the driver is deleted.
QPointer<DemoDriver> driver;

QString optionValue(const QStringList& args, const QString& name) {
    const int i = args.indexOf(name);
    // Empty when the option is missing or is the last argument.
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

}  // namespace

bool startDemoDriver() {
    const QStringList args = QCoreApplication::arguments();
    const QString stepsFile = optionValue(args, "--states");
    // Without --states the caller goes on to plug its default demo token.
    if (stepsFile.isEmpty()) return false;
    const QString shotDir = optionValue(args, "--shots");
    QFile file(stepsFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || shotDir.isEmpty() ||
        !QDir().mkpath(shotDir)) {
        std::fprintf(stderr, "usage: quorvix-demo --states FILE --shots DIR\n");
        std::exit(2);
    }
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

#include "demodriver.moc"
