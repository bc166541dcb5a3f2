#pragma once
// The rows of a query on a repository or destination connection, each as its cells joined by '|':
// the form the end-to-end tests compare whole tables in.
#include "common/vxDbConnection.h"
#include "common/vxSqlStatement.h"

#include <QSqlRecord>
#include <QStringList>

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

} // namespace vxtest
