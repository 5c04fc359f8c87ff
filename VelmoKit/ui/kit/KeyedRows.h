// A list model over rows a view model hands over whole (a list of maps), which tells a view
// what changed row by row, each row known by its `key` ("id"): a row whose key stays keeps
// its delegate and only takes the new values. A chip or row the user toggles thus stays
// under the keyboard instead of being made again, which would pass the keyboard through
// the panel around it and the list's first row. Rows without a key or with a key twice
// are taken as a new list.
#pragma once

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Velmo {

class KeyedRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList rows READ rows WRITE setRows NOTIFY rowsChanged)
    Q_PROPERTY(QString key MEMBER m_key NOTIFY keyChanged)

public:
    explicit KeyedRows(QObject *parent = nullptr);

    QVariantList rows() const { return m_rows; }
    void setRows(const QVariantList &rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void rowsChanged();
    void keyChanged();

private:
    QString keyOf(const QVariant &row) const;
    // Whether every row of `rows` has a key of its own.
    bool keyedUniquely(const QVariantList &rows) const;

    QVariantList m_rows;
    QString m_key = QStringLiteral("id");
};

} // namespace Velmo
