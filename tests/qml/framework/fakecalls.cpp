/*
 * Keeps an ordered log of calls and a map of answers by name. answered() logs a call, then returns
 * the answer the test set, or the caller's fallback when none was set.
 */
#include "fakecalls.h"

void FakeCalls::record(const QString& name, const QVariantList& args) {
    m_calls.append({name, args});
    emit called(name);
}

QVariant FakeCalls::answer(const QString& name, const QVariant& fallback) const {
    return m_answers.value(name, fallback);
}

QVariant FakeCalls::answered(const QString& name, const QVariant& fallback,
                             const QVariantList& args) {
    record(name, args);
    return answer(name, fallback);
}

int FakeCalls::count(const QString& name) const {
    int n = 0;
    for (const Call& c : m_calls) n += c.name == name ? 1 : 0;
    return n;
}

QVariantList FakeCalls::args(const QString& name, int index) const {
    QList<QVariantList> matching;
    for (const Call& c : m_calls)
        if (c.name == name) matching.append(c.args);
    // A negative index counts back from the end: -1 is the last call of name and -2 the one
    // before. An index out of range gives an empty list.
    if (index < 0) index += matching.size();
    return index >= 0 && index < matching.size() ? matching.at(index) : QVariantList();
}

QStringList FakeCalls::names() const {
    QStringList result;
    for (const Call& c : m_calls) result.append(c.name);
    return result;
}

void FakeCalls::setAnswer(const QString& name, const QVariant& value) {
    m_answers.insert(name, value);
}

void FakeCalls::clear() {
    m_calls.clear();
    m_answers.clear();
}
