#pragma once
// The connection strings of template sources, destinations, bulk-load databases and the
// exploration database, built from their stored type texts, and the connector that opens one:
// the type texts stay as stored, and the connector maps them to the QtSql drivers this machine
// has ("OLE DB" strings naming QPSQL or QSQLITE reach PostgreSQL and SQLite; the SQL Server
// kinds and Oracle go through QODBC; "ODBC", "BigQuery" and "DB2" reach an ODBC data source or
// driver, in the dialect of the product found there). A kind this machine cannot reach fails
// with an error that names the kind, never the connection string.
#include "common/vxDbConnection.h"
#include "common/vxTextDriver.h"

#include <QList>
#include <QPair>
#include <QString>
#include <memory>

namespace vx {

// A value as a connection string holds it, read back whole by ParseConnectStringPairs: in double
// quotes (a quote inside doubled) when it holds ";", a quote, blanks at either end, or begins
// with the brace that opens an ODBC value.
QString ConnValue(const QString &value);

// The connection string templates of the stored database types. Every value goes in through
// ConnValue, so a password holding ";" or a quote reaches the driver whole.
QString ConnStrOdbc(const QString &password, const QString &user, const QString &dsn);
QString ConnStrDb2(const QString &password, const QString &user, const QString &schema, const QString &server);
QString ConnStrOracleSource(const QString &password, const QString &user, const QString &service);
QString ConnStrOracle(const QString &password, const QString &user, const QString &service);
QString ConnStrSqlServer(const QString &provider, const QString &password, const QString &user,
                         const QString &server, const QString &database);
QString ConnStrSqlServerWA(const QString &provider, const QString &server, const QString &database);
QString ConnStrAzure(const QString &user, const QString &server, const QString &database, const QString &password);
QString ConnStrJet(const QString &fileName);
// The text driver's string: the plain form, or with a separator the FMT=Delimited(x) form.
QString ConnStrText(const QString &folder, const QString &header, const QString *separator);

// The connection string of a registered database (an "SEC" or "PTH" row of Imp_Security) by its
// repository type code 0 to 6; raises for any other code.
QString RegistrationConnectString(int type, const QString &server, const QString &database, const QString &user,
                                  const QString &password);

// The string for the database types that sources, destinations and bulk-load databases share
// (ODBC, BigQuery, DB2, Oracle, the SQL Server kinds, SQL Azure), with the provider it names;
// empty for any other type. withWA: the two Windows-authentication kinds count too.
QString ConnStrForType(const QString &type, const QString &password, const QString &user, const QString &schema,
                       const QString &server, bool withWA, QString *provider);

// The connection string of a bulk-loader registration (Imp_BulkDB) as a bulk load and the
// registration's connection test both build it: the string of its type, or for "OLE DB" the
// stored string as typed; empty for a type without one.
QString BulkLoaderConnectString(const QString &type, const QString &password, const QString &user,
                                const QString &schema, const QString &server, const QString &storedConnStr);

// The ready-made "OLE DB" strings (caption, string), in the template window's order. Each one
// that names an ODBC driver names it as this platform installs it.
const QList<QPair<QString, QString>> &OleDbConnectionPresets();

// The ODBC driver name of a string's Driver= value (as read, out of its braces), under the name this
// platform installs where the Windows suite stored another; any other name unchanged.
QString LocalOdbcDriverName(const QString &driver);

// What a built connection string reaches.
struct TConnTarget {
    int dbType = -1;        // repository type code 0 to 6; -1: no driver here, or an ODBC target
    bool textFolder = false;  // "Delimited" / "Fixed-Length": the text-folder bridge
    bool odbc = false;      // "ODBC", "BigQuery", "DB2", "OLE DB" of MSDASQL: the product is known
                            // only once connected
    QString kind;           // the stored type text, for messages
};

// The target of a connection string built for a stored type text ("OLE DB" strings by their
// provider). repositoryType is the repository's code, used for the kinds that take the
// repository's own string.
TConnTarget ResolveConnTarget(const QString &dbTypeText, const QString &connStr, int repositoryType,
                              const QString &repositoryConnStr);

// What a string built for "ODBC", "BigQuery" or "DB2", or an "OLE DB" string of MSDASQL, reaches
// through ODBC: the data source it names (an "OLE DB" string: else the driver with its attributes); for DB2 the driver the settings name, given the string's database, host and port, or
// without one the data source of the database's name. Raises EVxError naming the kind when the
// string names none.
OdbcTarget OdbcTargetFor(const QString &kind, const QString &connStr, const OdbcDriverNames &drivers);

// Opens a database connection for the target; raises EVxError naming the kind. sqliteMode says
// whether an SQLite file that is not there is made or refused.
std::unique_ptr<DbConnection> OpenTargetConnection(const TConnTarget &target, const QString &connStr,
                                                   SqliteOpenMode sqliteMode = SqliteOpenMode::CreateIfMissing);

// Whether two connection strings reach the same database (same driver, server and database;
// for SQLite the same file), so that one connection and one transaction can serve both.
bool SameDatabase(int typeA, const QString &connA, int typeB, const QString &connB);

} // namespace vx
