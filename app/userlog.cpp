/*
 * Keeps log lines for a view as a list model, with the newest line at row 0 and storage kept
 * oldest first, so tell only appends. lineAt turns a view row into a storage index, and data,
 * lengthOf and textBetween all read through it. copy and offerAsSelection build the same text and
 * differ only in the clipboard mode that receives it.
 */
#include "userlog.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {
// The one custom role, published to QML as "line" by roleNames; data answers it and DisplayRole
// alike.
constexpr int LineRole = Qt::UserRole + 1;
const QString kBetweenLines = QStringLiteral("\n\n");
}  // namespace

UserLog::UserLog(QObject* parent) : QAbstractListModel(parent) {}

int UserLog::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_oldestFirst.size();
}

QVariant UserLog::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        (role != LineRole && role != Qt::DisplayRole))
        return {};
    return lineAt(index.row());
}

QHash<int, QByteArray> UserLog::roleNames() const { return {{LineRole, "line"}}; }

void UserLog::tell(const QString& line) {
    // The view's row 0, although the line goes to the end of storage; announcing any other row
    // would put views out of step with lineAt.
    beginInsertRows(QModelIndex(), 0, 0);
    m_oldestFirst.append(line);
    endInsertRows();
    emit countChanged();
}

int UserLog::lengthOf(int row) const {
    return row >= 0 && row < m_oldestFirst.size() ? lineAt(row).size() : 0;
}

void UserLog::copy(int firstRow, int firstPosition, int lastRow, int lastPosition) const {
    QGuiApplication::clipboard()->setText(
        textBetween(firstRow, firstPosition, lastRow, lastPosition));
}

void UserLog::offerAsSelection(int firstRow, int firstPosition, int lastRow,
                               int lastPosition) const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection())
        clipboard->setText(textBetween(firstRow, firstPosition, lastRow, lastPosition),
                           QClipboard::Selection);
}

const QString& UserLog::lineAt(int row) const {
    // Reverses the row: with 5 lines, row 0 reads index 4 and row 4 reads index 0.
    return m_oldestFirst.at(m_oldestFirst.size() - 1 - row);
}

QString UserLog::textBetween(int firstRow, int firstPosition, int lastRow, int lastPosition) const {
    firstRow = qMax(firstRow, 0);
    lastRow = qMin(lastRow, m_oldestFirst.size() - 1);
    QString text;
    for (int row = firstRow; row <= lastRow; ++row) {
        const QString& line = lineAt(row);
        // Positions are clamped to the line, and to is never below from, so midRef never gets a
        // negative length. Rows 0..1 holding "abcdef" and "xyz", with positions 2 and 1, give
        // "cdef\n\nx"; a first row past the last gives empty text.
        const int from = row == firstRow ? qBound(0, firstPosition, line.size()) : 0;
        const int to = row == lastRow ? qBound(from, lastPosition, line.size()) : line.size();
        if (row > firstRow) text += kBetweenLines;
        text += line.midRef(from, to - from);
    }
    return text;
}
