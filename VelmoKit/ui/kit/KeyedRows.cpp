#include "ui/kit/KeyedRows.h"

#include <QSet>

namespace Velmo {

namespace {

// The one role: a delegate reads the row as `modelData`, as it does over a plain list.
constexpr int rowRole = Qt::UserRole + 1;

} // namespace

KeyedRows::KeyedRows(QObject *parent)
    : QAbstractListModel(parent)
{
}

int KeyedRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant KeyedRows::data(const QModelIndex &index, int role) const
{
    if (role != rowRole || !index.isValid() || index.row() >= m_rows.size())
        return {};
    return m_rows.at(index.row());
}

QHash<int, QByteArray> KeyedRows::roleNames() const
{
    return {{rowRole, "modelData"}};
}

QString KeyedRows::keyOf(const QVariant &row) const
{
    return row.toMap().value(m_key).toString();
}

bool KeyedRows::keyedUniquely(const QVariantList &rows) const
{
    QSet<QString> keys;
    for (const QVariant &row : rows) {
        const QString key = keyOf(row);
        if (key.isEmpty() || keys.contains(key))
            return false;
        keys.insert(key);
    }
    return true;
}

void KeyedRows::setRows(const QVariantList &rows)
{
    if (rows == m_rows)
        return;
    if (!keyedUniquely(rows) || !keyedUniquely(m_rows)) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        Q_EMIT rowsChanged();
        return;
    }
    QSet<QString> kept;
    for (const QVariant &row : rows)
        kept.insert(keyOf(row));
    // The rows that go, from the last, so the indexes before stay.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (kept.contains(keyOf(m_rows.at(i))))
            continue;
        beginRemoveRows({}, int(i), int(i));
        m_rows.removeAt(i);
        endRemoveRows();
    }
    // Then row by row: the one that belongs here is already here, further down, or new.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString key = keyOf(rows.at(i));
        qsizetype at = i;
        while (at < m_rows.size() && keyOf(m_rows.at(at)) != key)
            ++at;
        if (at == m_rows.size()) {
            beginInsertRows({}, int(i), int(i));
            m_rows.insert(i, rows.at(i));
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows({}, int(at), int(at), {}, int(i));
            m_rows.move(at, i);
            endMoveRows();
        }
        if (m_rows.at(i) != rows.at(i)) {
            m_rows[i] = rows.at(i);
            Q_EMIT dataChanged(index(int(i)), index(int(i)), {rowRole});
        }
    }
    Q_EMIT rowsChanged();
}

} // namespace Velmo
