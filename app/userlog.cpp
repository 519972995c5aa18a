#include "userlog.h"

namespace {
constexpr int LineRole = Qt::UserRole + 1;
}

UserLog::UserLog(QObject* parent) : QAbstractListModel(parent) {}

int UserLog::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_oldestFirst.size();
}

QVariant UserLog::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        (role != LineRole && role != Qt::DisplayRole))
        return {};
    return m_oldestFirst.at(m_oldestFirst.size() - 1 - index.row());
}

QHash<int, QByteArray> UserLog::roleNames() const { return {{LineRole, "line"}}; }

void UserLog::tell(const QString& line) {
    beginInsertRows(QModelIndex(), 0, 0);
    m_oldestFirst.append(line);
    endInsertRows();
    emit countChanged();
}
