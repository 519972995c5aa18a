#pragma once
// The user log of a run as the log view lists it: one row per line, newest first, role "line".
// The lines are kept oldest first, so telling one costs the same however many came before.

#include <QAbstractListModel>
#include <QStringList>

class UserLog : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    explicit UserLog(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Becomes the first row.
    Q_INVOKABLE void tell(const QString& line);

signals:
    void countChanged();

private:
    QStringList m_oldestFirst;
};
