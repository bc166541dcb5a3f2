#pragma once
// The rows of a query on a repository or destination connection, each as its cells joined by '|':
// the form the end-to-end tests compare whole tables in; and the one insert they fill tables with.
#include "common/vxDbConnection.h"
#include "common/vxSqlStatement.h"

#include <QSqlRecord>
#include <QStringList>
#include <QVariantMap>

namespace vxtest {

inline QStringList QueryRows(vx::DbConnection &connection, const QString &sql)
{
    vx::SqlStatement q(connection);
    q.setSql(sql);
    q.exec();
    QStringList out;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        out << cells.join('|');
    }
    return out;
}

// One row of a table, its columns named by the keys, the values bound.
inline void InsertRow(vx::DbConnection &connection, const QString &table, const QVariantMap &values)
{
    QStringList cols, params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        cols << it.key();
        params << ":" + it.key();
    }
    vx::SqlStatement q(connection);
    q.setSql("insert into " + table + " (" + cols.join(',') + ") values (" + params.join(',') + ")");
    for (auto it = values.begin(); it != values.end(); ++it)
        q.setValue(it.key(), it.value());
    q.exec();
}

} // namespace vxtest
