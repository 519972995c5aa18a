#pragma once
// What the screens asked of a fake context object: every invokable call with its arguments,
// in order, and the answers the test wants the invokables to give.

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class FakeCalls : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void record(const QString& name, const QVariantList& args = {});
    QVariant answer(const QString& name, const QVariant& fallback) const;
    // Records the call and returns its answer.
    QVariant answered(const QString& name, const QVariant& fallback, const QVariantList& args = {});

    // Number of calls of `name`.
    Q_INVOKABLE int count(const QString& name) const;
    // The arguments of call `index` of `name` (negative: from the end), empty when there is none.
    Q_INVOKABLE QVariantList args(const QString& name, int index = -1) const;
    // Every call's name, oldest first.
    Q_INVOKABLE QStringList names() const;
    // From now on the invokable `name` returns `value`.
    Q_INVOKABLE void setAnswer(const QString& name, const QVariant& value);
    // Forgets the calls and the answers.
    Q_INVOKABLE void clear();

signals:
    void called(const QString& name);

private:
    struct Call {
        QString name;
        QVariantList args;
    };
    QList<Call> m_calls;
    QVariantMap m_answers;
};
