/*
 * Turns every CVorKey signal into a text entry on one ordered timeline, so tests can compare whole
 * event sequences. The constructor wires each signal through a direct connection to a lambda that
 * calls add, which appends under the mutex and wakes any waiter. timeline, userLog and the wait
 * functions all read that same vector. Direct connections run the lambda on the emitting thread,
 * so entries from a worker land while the test thread may be reading or waiting; this is why every
 * access takes m_. The free helpers build the same entry texts the test tables use.
 */
#include "signalrecorder.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

// %.9g gives enough significant digits to round-trip any float, so an expected value built from
// the same float compares equal as text; 0.33f prints as 0.330000013.
std::string progressText(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    return text;
}

std::string ev(const std::string& signal) { return signal + "()"; }

std::string ev(const std::string& signal, bool a) {
    return signal + "(" + (a ? "true" : "false") + ")";
}

std::string ev(const std::string& signal, bool a, bool b) {
    return signal + "(" + (a ? "true" : "false") + "," + (b ? "true" : "false") + ")";
}

std::string evf(const std::string& signal, float value) {
    return signal + "(" + progressText(value) + ")";
}

std::string logLine(const std::string& text) { return "log:" + text; }

SignalRecorder::SignalRecorder(CVorKey& key) {
    // Direct connections make each lambda run inside the emit, on whatever thread emits. Using
    // context_ as the receiver removes each connection when the recorder is destroyed, so no
    // lambda runs on a destroyed this.
    auto d = Qt::DirectConnection;
    QObject* k = &context_;
    QObject::connect(
        &key, &CVorKey::changeProgress, k, [this](float f) { add(evf("changeProgress", f)); }, d);
    QObject::connect(
        &key, &CVorKey::changeIsInsert, k,
        [this](bool a, bool b) { add(ev("changeIsInsert", a, b)); }, d);
    QObject::connect(
        &key, &CVorKey::changeLogText, k,
        [this](QString msg) {
            // Static, so the pattern is compiled only once; it matches a leading date and time
            // plus one space. Stamped lines become log: entries. Unstamped ones get another
            // prefix, so userLog skips them and a timeline comparison exposes them.
            static const QRegularExpression stamp("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} ");
            QRegularExpressionMatch m = stamp.match(msg);
            add(m.hasMatch() ? logLine(msg.mid(m.capturedLength()).toStdString())
                             : "log(unstamped):" + msg.toStdString());
        },
        d);
    QObject::connect(
        &key, &CVorKey::changeBusy, k, [this](bool a) { add(ev("changeBusy", a)); }, d);
    QObject::connect(
        &key, &CVorKey::changedIsBootLoaderState, k,
        [this](bool a) { add(ev("changedIsBootLoaderState", a)); }, d);
    QObject::connect(
        &key, &CVorKey::convertDeviceFinishSignal, k,
        [this] { add(ev("convertDeviceFinishSignal")); }, d);
    QObject::connect(
        &key, &CVorKey::cosUpdateStartSignal, k, [this] { add(ev("cosUpdateStartSignal")); }, d);
    QObject::connect(
        &key, &CVorKey::cosUpdateSuccessSignal, k, [this] { add(ev("cosUpdateSuccessSignal")); },
        d);
    QObject::connect(
        &key, &CVorKey::cosUpdateFailedSignal, k, [this] { add(ev("cosUpdateFailedSignal")); }, d);
    QObject::connect(
        &key, &CVorKey::changeCosUpdateProgress, k,
        [this](float f) { add(evf("changeCosUpdateProgress", f)); }, d);
    QObject::connect(
        &key, &CVorKey::blueToothUpdateStartSignal, k,
        [this] { add(ev("blueToothUpdateStartSignal")); }, d);
    QObject::connect(
        &key, &CVorKey::blueToothUpdateSuccessSignal, k,
        [this] { add(ev("blueToothUpdateSuccessSignal")); }, d);
    QObject::connect(
        &key, &CVorKey::blueToothUpdateFailedSignal, k,
        [this] { add(ev("blueToothUpdateFailedSignal")); }, d);
    QObject::connect(
        &key, &CVorKey::changeBlueToothUpdateProgress, k,
        [this](float f) { add(evf("changeBlueToothUpdateProgress", f)); }, d);
    QObject::connect(
        &key, &CVorKey::isOperatorSuccess, k, [this](bool a) { add(ev("isOperatorSuccess", a)); },
        d);
    QObject::connect(
        &key, &CVorKey::isBLOperatorSuccess, k,
        [this](bool a) { add(ev("isBLOperatorSuccess", a)); }, d);
    QObject::connect(
        &key, &CVorKey::userCancelSignal, k, [this] { add(ev("userCancelSignal")); }, d);
    QObject::connect(
        &key, &CVorKey::changeIsSwitching, k, [this](bool a) { add(ev("changeIsSwitching", a)); },
        d);
    QObject::connect(
        &key, &CVorKey::okIsClick, k, [this] { add(ev("okIsClick")); }, d);
    QObject::connect(
        &key, &CVorKey::showTipUpdate, k, [this] { add(ev("showTipUpdate")); }, d);
    QObject::connect(
        &key, &CVorKey::closeTipUpdate, k, [this] { add(ev("closeTipUpdate")); }, d);
}

// The lock is released before notify_all, so a woken waiter does not at once block on m_.
void SignalRecorder::add(std::string entry) {
    {
        std::lock_guard<std::mutex> lock(m_);
        events_.push_back(std::move(entry));
    }
    cv_.notify_all();
}

// Returns a copy taken under the lock: a snapshot that later emissions do not change.
std::vector<std::string> SignalRecorder::timeline() const {
    std::lock_guard<std::mutex> lock(m_);
    return events_;
}

std::vector<std::string> SignalRecorder::userLog() const {
    std::vector<std::string> lines;
    // rfind at position 0 acts as a starts-with test; substr(4) drops the "log:" prefix.
    for (const std::string& e : timeline())
        if (e.rfind("log:", 0) == 0) lines.push_back(e.substr(4));
    return lines;
}

void SignalRecorder::clear() {
    std::lock_guard<std::mutex> lock(m_);
    events_.clear();
}

bool SignalRecorder::waitFor(const std::function<bool(const std::vector<std::string>&)>& done,
                             std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_);
    // The predicate overload rechecks done under the lock after every wake, ignoring spurious
    // ones, and returns its last result, so a condition already met returns true at once.
    return cv_.wait_for(lock, timeout, [&] { return done(events_); });
}

bool SignalRecorder::waitForEntry(const std::string& entry, int count,
                                  std::chrono::milliseconds timeout) {
    return waitFor(
        [&](const std::vector<std::string>& events) {
            // Counts exact matches only; a count of zero or less is met immediately.
            return std::count(events.begin(), events.end(), entry) >= count;
        },
        timeout);
}
