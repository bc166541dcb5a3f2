#include "ucSourceQuerySettings.h"

#include "common/ucRowSet.h"
#include "common/ucTextSourceStatement.h"
#include "common/vxSqlDialect.h"

#include <QSqlQuery>

namespace vx::client {

TSourceQuerySettings TSourceQuerySettings::FromRow(const TRowSet &impSrc, const QString &cursorLocation,
                                                   const QString &lockType, const QString &marshalMethod)
{
    TSourceQuerySettings s;
    s.sCursorLocation = cursorLocation;
    s.sLockType = lockType;
    s.sMarshalMethod = marshalMethod;
    s.sExecuteOptions = impSrc.Text("sExecuteOptions");
    s.iClientMaxRec = impSrc.Integer("iClientMaxRec");
    s.iQryTmOt = impSrc.Integer("iQryTmOt");
    s.iCacheSize = impSrc.Integer("iCacheSize");
    return s;
}

QString TSourceQuery::QueryText(const SqlDialect &dialect, const QString &sql, const TSourceQuerySettings &settings)
{
    if (settings.iClientMaxRec <= 0)
        return sql;
    // The statement becomes a sub-query: a closing ";" would end it early, and a line comment at
    // its end would swallow the closing parenthesis, so the ";" goes and a line break follows.
    QString body = sql.trimmed();
    while (body.endsWith(u';'))
        body = body.chopped(1).trimmed();
    return dialect.limitRowsSql(body + "\n", int(qMin<qint64>(settings.iClientMaxRec, INT_MAX)));
}

QString TSourceQuery::DesignText(DbConnection &db, TextFolderSource *textFolder, const QString &sql,
                                 const TSourceQuerySettings &settings)
{
    QString text = sql;
    if (textFolder) {
        text = ReadTextSourceStatement(*textFolder, sql, false).sql;
        CompileTextSourceStatement(*textFolder, text);
    }
    return QueryText(db.dialect(), text, settings);
}

void TSourceQuery::SetSrcQuery(SqlStatement &query, const TSourceQuerySettings &settings)
{
    query.query().setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    // Only PostgreSQL takes a statement time-out on a connection that is already open; the
    // value is a whole number of milliseconds, never outside text.
    if (settings.iQryTmOt > 0 && query.connection().dbType() == 5)
        query.connection().exec(QString("set statement_timeout = %1").arg(settings.iQryTmOt * 1000));
}

} // namespace vx::client
