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

    Q_INVOKABLE int lengthOf(int row) const;

    // The text from a position in one row to a position in a later row as the view shows it:
    // rows in their order with a blank line between. Put on the clipboard, or on the window
    // system's selection where it keeps one, so it costs only the rows it spans.
    Q_INVOKABLE void copy(int firstRow, int firstPosition, int lastRow, int lastPosition) const;
    Q_INVOKABLE void offerAsSelection(int firstRow, int firstPosition, int lastRow,
                                      int lastPosition) const;

signals:
    void countChanged();

private:
    const QString& lineAt(int row) const;
    QString textBetween(int firstRow, int firstPosition, int lastRow, int lastPosition) const;

    QStringList m_oldestFirst;
};
