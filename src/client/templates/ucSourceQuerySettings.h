#pragma once
// SetSrcQuery: a design-time query on the template's source connection with the source's
// data-access settings. Of the stored options, the maximum record count limits the rows read,
// the query time-out reaches the database where its driver takes one (PostgreSQL), and decimal
// columns are read as double; the cursor, lock, marshalling, execute and cache options have no
// counterpart here and are kept only, as the row stores them.
#include "common/vxDbConnection.h"
#include "common/vxSqlStatement.h"

#include <QString>

namespace vx {
class TRowSet;
class TextFolderSource;
}

namespace vx::client {

struct TSourceQuerySettings {
    QString sCursorLocation, sCursorType = QStringLiteral("Keyset"), sLockType, sMarshalMethod;
    QString sExecuteOptions;
    qint64 iClientMaxRec = 0;   // 0: every row
    qint64 iQryTmOt = 0;        // seconds; 0: none
    qint64 iCacheSize = 0;

    // The IMP_SRC row's values, with the page's cursor-location, lock-type and marshalling
    // choices.
    static TSourceQuerySettings FromRow(const TRowSet &impSrc, const QString &cursorLocation,
                                        const QString &lockType, const QString &marshalMethod);
};

class TSourceQuery {
public:
    // The statement's text as it runs: cut to iClientMaxRec rows when a limit is set.
    static QString QueryText(const SqlDialect &dialect, const QString &sql, const TSourceQuerySettings &settings);
    // The statement as a design-time query runs it on the source connection `db`. On a text
    // folder it is read as the processing server reads it (a file name alone refused, the files
    // it names loaded, the text compiled as it stands, so that the row limit's wrapping hides no
    // error of the job); then cut as QueryText cuts it.
    static QString DesignText(DbConnection &db, TextFolderSource *textFolder, const QString &sql,
                              const TSourceQuerySettings &settings);
    // Applies the settings to a statement on the source connection: decimals as double and the
    // query time-out where the driver allows one.
    static void SetSrcQuery(SqlStatement &query, const TSourceQuerySettings &settings);
};

} // namespace vx::client
