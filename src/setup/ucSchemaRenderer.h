#pragma once
// Renders the repository schema model into script lines. The SQL Server and Oracle scripts are
// the delivered ones, statement for statement; PostgreSQL and SQLite get the same tables at the
// latest level (with what the client's upgrade steps add), their types and defaults taken from
// the connection's SqlDialect, identifiers never quoted.
#include "common/vxSqlDialect.h"

#include <QStringList>

namespace vx::setup {

class SchemaRenderer {
public:
    // Script lines; CutScript turns them into the statements to run.
    static QStringList sqlServerScript();
    static QStringList oracleScript();
    // For a PostgreSQL or SQLite dialect.
    static QStringList latestScript(const SqlDialect &dialect);

    // The statements that create a new repository of the dialect's kind: the Oracle script for
    // Oracle, the SQL Server script for the four SQL Server kinds, the latest form otherwise.
    static QStringList statementsFor(const SqlDialect &dialect);
    // The create statement of one table in the form statementsFor gives it for the dialect's
    // kind, for an upgrade that adds the table to a repository. A table the SQL Server and
    // Oracle scripts lack (one the PostgreSQL and SQLite forms have from the start) is rendered
    // in their forms too. Raises EVxError for a table the schema does not have.
    static QString tableStatement(const SqlDialect &dialect, const QString &table);
    // The same table created under another name (a table rebuilt by copying it).
    static QString tableStatement(const SqlDialect &dialect, const QString &table, const QString &createAs);
    // The type of one column of a table in that form ("varchar(255)" on PostgreSQL).
    static QString columnType(const SqlDialect &dialect, const QString &table, const QString &column);
    // The create statements of the indexes the schema puts on a table.
    static QStringList indexStatements(const QString &table);
    // The repository version a new repository of that kind records.
    static int newRepositoryVersion(const SqlDialect &dialect);
};

} // namespace vx::setup
