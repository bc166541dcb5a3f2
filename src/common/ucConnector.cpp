/*
 * Builds connection strings from login parts and, in the other direction, works out from a stored
 * type and string which driver opens it. The builders pass caller-supplied values through
 * ConnValue, and ConnStrForType and RegistrationConnectString choose among them by type text or
 * type code. ResolveConnTarget reads a stored connection into a TConnTarget, which
 * OpenTargetConnection opens either over ODBC, with the details from OdbcTargetFor, or by its type
 * code. RegistrationConnectString, ResolveConnTarget and SameDatabase use the same type codes, so
 * a change to these codes concerns all three.
 */
#include "common/ucConnector.h"

#include "common/ucTextRoutines.h"
#include "platform/vxError.h"

#include <QFileInfo>

namespace vx {

namespace {
// An explicitly empty value, written as two double quotes.
const QString kEmptyQuotes = QStringLiteral("\"\"");
} // namespace

// The whole name is compared without regard to case. A name that is not in the list comes back
// unchanged, so a driver already given by its local name passes through.
QString LocalOdbcDriverName(const QString &driver)
{
    // The Windows names of the PostgreSQL driver, as stored templates hold them, and the names
    // odbc-postgresql registers here.
    static const QList<QPair<QString, QString>> names = {
        {"PostgreSQL ODBC Driver(UNICODE)", "PostgreSQL Unicode"},
        {"PostgreSQL ODBC Driver(ANSI)", "PostgreSQL ANSI"},
    };
    for (const auto &[windows, local] : names)
        if (driver.compare(windows, Qt::CaseInsensitive) == 0)
            return local;
    return driver;
}

// Sample strings whose logins, servers and paths are placeholders to be replaced. The list is
// built on the first call and the reference stays valid afterwards; being a list and not a map, it
// keeps the order written here.
const QList<QPair<QString, QString>> &OleDbConnectionPresets()
{
    static const QList<QPair<QString, QString>> presets = {
        {"Sybase", "Provider=Sybase.ASEOLEDBProvider; Srvr=myASEserver,5000; Catalog=myDBname; User Id=myUserName; "
                   "Password=myLoginKey"},
        {"Informix", "Provider=Ifxoledbc.2; password=myLoginKey; User ID=myUserName; "
                     "Data Source=myDBName@myServerName; Persist Security Info=true"},
        {"Teradata", "Provider=TDOLEDB;Data Source=myServerAddress;Persist Security Info=True;User ID=myUsername;"
                     "Password=myLoginKey;Session Mode=ANSI;"},
        {"Paradox", "Provider=Microsoft.Jet.OLEDB.4.0; Data Source=c:\\myDbFolder; Extended Properties=Paradox 5.x"},
        {"SAP HANA",
         "Provider=SAPNewDBMDXProvider.1;Data Source=MyHostName;Password=MyLoginKey;User ID=MyUserName;"
         "Location=\"\";Integrated Security=\"\";Persist Security Info=True;Impersonation Level=Anonymous;"
         "Mode=Read;Protection Level=None;Extended Properties=\"SFC_INSTANCE_NUM=1;SFC_LOG_ENABLED=0;"
         "SFC_LOG_FILENAME=C:\\MyLogFolder\\SAPNewDBMDXProvider.1.log;SFC_SQLDBC_TRACE_ENABLED=0;SFC_SSL_ENABLED=0;"
         "SFC_SSL_SELFSIGNED=0;SFC_SSL_VALIDATE=0;\";Initial Catalog=\"\";MDX Compatibility=0"},
        {"Excel", "Provider=Microsoft.ACE.OLEDB.16.0;Data Source=C:\\MyExcel.xlsx;"
                  "Extended Properties=\"Excel 12.0;HDR=YES;IMEX=1\";Persist Security Info=False"},
        {"Vertica", "Provider=Vertica ODBC Driver 4.1;Server=MyVerticaServer;Database=MyVerticaDB;"
                    "UserName=myUsername;Password=myLoginKey"},
        {"MySQL", "Provider=MSDASQL;DRIVER={MySQL ODBC 5.3 Unicode Driver}; SERVER=localhost; PORT=3306; "
                  "DATABASE=myDataBase; UID=myUsername; PASSWORD=myLoginKey;OPTION=3;"},
        // The driver odbc-postgresql installs, under its name here.
        {"PostgreSQL", "Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=localhost;Port=5432;"
                       "Database=myDataBase;Uid=myUsername;Pwd=myLoginKey;"},
        {"UniVerse", "Provider=Informix.UniOLEDB;Password=myLoginKey;Persist Security Info=True;User ID=myUsername;"
                     "Data Source=myServer"},
        {"ODBC", "Provider=MSDASQL;DSN=myDSN;UID=myUserName;PWD=myLoginKey"},
    };
    return presets;
}

// A value stays bare unless a parser could misread it: a semicolon would end it, a quote or a
// leading brace would start quoting, and outer blanks would be lost. Otherwise it is wrapped in
// double quotes with inner ones doubled, so pa;s"1 becomes "pa;s""1". An empty value is returned
// bare.
QString ConnValue(const QString &value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\''))
        && !value.startsWith(QLatin1Char('{')) && value.trimmed() == value)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The values go to a single arg call, which replaces the places in one pass. With chained calls a
// password containing "%3" would itself be filled in by the next value. The other builders that
// use arg rely on the same rule.
QString ConnStrOdbc(const QString &password, const QString &user, const QString &dsn)
{
    return QString("Provider=%1;PWD=%2;UID=%3;DSN=%4").arg("MSDASQL", ConnValue(password), ConnValue(user), ConnValue(dsn));
}

// The schema is written as Data Source and the server as Location. OdbcTargetFor reads them back
// from these places as database and host, so the two functions must agree.
QString ConnStrDb2(const QString &password, const QString &user, const QString &schema, const QString &server)
{
    return QString("Provider=%1;Password=%2;Persist Security Info=True;User ID=%3;Data Source=%4;Location=%5;"
                   "Extended Properties=")
               .arg("IBMDADB2.1", ConnValue(password), ConnValue(user), ConnValue(schema), ConnValue(server))
        + kEmptyQuotes + ";Mode=ReadWrite";
}

// The same login as ConnStrOracle, with settings for chunk size, fetch size and cache added for
// reading.
QString ConnStrOracleSource(const QString &password, const QString &user, const QString &service)
{
    return QString("Provider=%1;Password=%2;Persist Security Info=True;User ID=%3;Data Source=%4;"
                   "ChunkSize=1024;FetchSize=200;CacheType=File")
        .arg("OraOLEDB.Oracle.1", ConnValue(password), ConnValue(user), ConnValue(service));
}

QString ConnStrOracle(const QString &password, const QString &user, const QString &service)
{
    return QString("Provider=%1;Password=%2;Persist Security Info=True;User ID=%3;Data Source=%4")
        .arg("OraOLEDB.Oracle.1", ConnValue(password), ConnValue(user), ConnValue(service));
}

// The provider is inserted without quoting; the callers here pass fixed provider names.
QString ConnStrSqlServer(const QString &provider, const QString &password, const QString &user,
                         const QString &server, const QString &database)
{
    return QString("Provider=%1;DataTypeCompatibility=80;Password=%2;Persist Security Info=True;User ID=%3;"
                   "Data Source=%4;Initial Catalog=%5")
        .arg(provider, ConnValue(password), ConnValue(user), ConnValue(server), ConnValue(database));
}

// Takes no user or password: SSPI logs on with the Windows account of the running process.
QString ConnStrSqlServerWA(const QString &provider, const QString &server, const QString &database)
{
    return QString("Provider=%1;DataTypeCompatibility=80;Integrated Security=SSPI;Persist Security Info=True;"
                   "Data Source=%2;Initial Catalog=%3;Encrypt=True;TrustServerCertificate=True")
        .arg(provider, ConnValue(server), ConnValue(database));
}

// The login is sent as user@server, so "ann" on "srv1" becomes "ann@srv1"; it is joined before
// ConnValue so that quoting covers the whole. The password is the last parameter here but the
// first in most sibling builders, and as the parameters are all strings the compiler would not
// notice a swap.
QString ConnStrAzure(const QString &user, const QString &server, const QString &database, const QString &password)
{
    return QString("Provider=%1;Persist Security Info=True;User ID=%2;Initial Catalog=%3;Data Source=%4;"
                   "Initial File Name=")
               .arg("SQLOLEDB", ConnValue(user + "@" + server), ConnValue(database), ConnValue(server))
        + kEmptyQuotes + ";Server SPN=" + kEmptyQuotes + ";password=" + ConnValue(password) + ";Encrypt=True";
}

QString ConnStrJet(const QString &fileName)
{
    return QString("Provider=%1;Data Source=%2;Persist Security Info=False")
        .arg("Microsoft.Jet.OLEDB.4.0", ConnValue(fileName));
}

// A null separator means that none is given: both the FMT part and MaxScanRows are then left out.
// With header "YES" and a semicolon as separator the properties become
// "text;HDR=YES;FMT=Delimited(;)", quoted as one value. The folder is the data source, not a
// single file.
QString ConnStrText(const QString &folder, const QString &header, const QString *separator)
{
    QStringList items;
    items << "Provider=Microsoft.Jet.OLEDB.4.0" << "Password=" + kEmptyQuotes << "User ID=Admin"
          << "Data Source=" + ConnValue(folder) << "Mode=Read";
    // The properties hold ";" and are always quoted; a quote as separator is doubled inside.
    const QString properties =
        separator ? "text;HDR=" + header + ";FMT=Delimited(" + *separator + ")" : "text;HDR=" + header;
    items << "Extended Properties=" + ConnValue(properties);
    items << "Jet OLEDB:System database=" + kEmptyQuotes << "Jet OLEDB:Registry Path=" + kEmptyQuotes
          << "Jet OLEDB:Database Password=" + kEmptyQuotes << "Jet OLEDB:Engine Type=96"
          << "Jet OLEDB:Database Locking Mode=0" << "Jet OLEDB:Global Partial Bulk Ops=2"
          << "Jet OLEDB:Global Bulk Transactions=1" << "Jet OLEDB:New Database Password=" + kEmptyQuotes
          << "Jet OLEDB:Create System Database=False" << "Jet OLEDB:Encrypt Database=False"
          << "Jet OLEDB:Don't Copy Locale on Compact=False" << "Jet OLEDB:Compact Without Replica Repair=False"
          << "Jet OLEDB:SFP=False";
    if (separator)
        items << "MaxScanRows=0";
    return items.join(';');
}

// The type code decides which arguments count. Oracle takes the database as its service name and
// ignores the server, the Windows logons (3 and 4) ignore user and password, and SQLite (6) uses
// only the database, as its file. A code outside 0 to 6 throws.
QString RegistrationConnectString(int type, const QString &server, const QString &database, const QString &user,
                                  const QString &password)
{
    switch (type) {
    case 0: return ConnStrOracle(password, user, database);
    case 1: return ConnStrSqlServer("SQLOLEDB", password, user, server, database);
    case 2: return ConnStrSqlServer("SQLNCLI11", password, user, server, database);
    case 3: return ConnStrSqlServerWA("SQLOLEDB", server, database);
    case 4: return ConnStrSqlServerWA("SQLNCLI11", server, database);
    // The two repository kinds added here register the same way: server and database.
    case 5:
        return QString("Provider=QPSQL;Password=%1;User ID=%2;Data Source=%3;Initial Catalog=%4")
            .arg(ConnValue(password), ConnValue(user), ConnValue(server), ConnValue(database));
    case 6: return "Provider=QSQLITE;Data Source=" + ConnValue(database);
    default: throw EVxError(QString("No connection for the database type code %1").arg(type));
    }
}

// The meaning of schema depends on the type: the data source name for ODBC and BigQuery, the
// service for Oracle, the database for DB2, SQL Server and SQL Azure. The provider is written only
// in the SQL Server branches, so it must not be null there, and it keeps its old value otherwise.
// An unknown type gives an empty string instead of an error.
QString ConnStrForType(const QString &t, const QString &password, const QString &user, const QString &schema,
                       const QString &server, bool withWA, QString *provider)
{
    if (t == "ODBC" || t == "BigQuery")
        return ConnStrOdbc(password, user, schema);
    if (t == "DB2")
        return ConnStrDb2(password, user, schema, server);
    if (t == "Oracle")
        return ConnStrOracle(password, user, schema);
    if (t == "SQL Azure")
        return ConnStrAzure(user, server, schema, password);
    // The prefix also covers "SQL Server Native WA", so both native types get the same provider
    // name.
    const bool native = t.startsWith("SQL Server Native");
    const QString name = native ? QStringLiteral("SQLNCLI11") : QStringLiteral("SQLOLEDB");
    if (t == "SQL Server" || t == "SQL Server Native") {
        *provider = name;
        return ConnStrSqlServer(name, password, user, server, schema);
    }
    // Without withWA the two Windows logon types fall through to the empty result.
    if (withWA && (t == "SQL Server WA" || t == "SQL Server Native WA")) {
        *provider = name;
        return ConnStrSqlServerWA(name, server, schema);
    }
    return {};
}

// An OLE DB connection has no parts to build from, so its stored string is used as it is. Windows
// logon types are switched off here and yield an empty string; the provider name is needed only to
// satisfy ConnStrForType and is dropped.
QString BulkLoaderConnectString(const QString &type, const QString &password, const QString &user,
                                const QString &schema, const QString &server, const QString &storedConnStr)
{
    if (type == "OLE DB")
        return storedConnStr;
    QString provider;
    return ConnStrForType(type, password, user, schema, server, false, &provider);
}

// The order of the tests matters: text types end first and need no database, then a string equal
// to the repository's takes the repository's type, and only then does the type text decide. When
// nothing matches, dbType keeps its initial value.
TConnTarget ResolveConnTarget(const QString &t, const QString &connStr, int repositoryType,
                              const QString &repositoryConnStr)
{
    TConnTarget target;
    target.kind = t;
    if (t == "Delimited" || t == "Fixed-Length") {
        target.textFolder = true;
        return target;
    }
    // The equal string wins over the type text, so a repository connection is opened with the
    // repository's own driver whatever t says. The test for empty keeps two unset strings from
    // counting as the same connection.
    if (connStr == repositoryConnStr && !connStr.isEmpty()) {
        target.dbType = repositoryType;
        return target;
    }
    if (t == "Oracle")
        target.dbType = 0;
    else if (t == "SQL Server" || t == "SQL Azure")
        target.dbType = 1;
    else if (t == "SQL Server Native")
        target.dbType = 2;
    else if (t == "SQL Server WA")
        target.dbType = 3;
    else if (t == "SQL Server Native WA")
        target.dbType = 4;
    else if (t == "ODBC" || t == "BigQuery" || t == "DB2")
        target.odbc = true;
    else if (t == "OLE DB") {
        // Upper case makes the tests below independent of the stored spelling, and matching by
        // prefix accepts version suffixes: "OraOLEDB.Oracle.1" becomes "ORAOLEDB.ORACLE.1" and
        // gives 0, "SQLNCLI11" gives 2.
        const QString provider = ParseDbConnectString(connStr).provider.toUpper();
        // MSDASQL is ODBC inside OLE DB: the string names an ODBC driver or data source.
        if (provider == "MSDASQL" || provider.startsWith("MSDASQL."))
            target.odbc = true;
        else if (provider.startsWith("QPSQL") || provider.startsWith("POSTGRES"))
            target.dbType = 5;
        else if (provider.startsWith("QSQLITE") || provider.startsWith("SQLITE"))
            target.dbType = 6;
        else if (provider.startsWith("SQLOLEDB") || provider.startsWith("MSOLEDBSQL"))
            target.dbType = 1;
        else if (provider.startsWith("SQLNCLI"))
            target.dbType = 2;
        else if (provider.startsWith("ORAOLEDB"))
            target.dbType = 0;
    }
    return target;
}

// Produces either a data source name or a driver with attributes, plus the login. The keys of the
// parsed pairs are looked up in upper case. DB2 needs a branch of its own because its strings hold
// no DSN entry, only the places ConnStrDb2 fills.
OdbcTarget OdbcTargetFor(const QString &kind, const QString &connStr, const OdbcDriverNames &drivers)
{
    const auto pairs = ParseConnectStringPairs(connStr);
    OdbcTarget target;
    if (kind == "DB2") {
        const DbConnectInfo info = ParseDbConnectString(connStr);
        target.user = info.userId;
        target.password = info.password;
        // Without a configured DB2 driver the database name serves as the data source name, which
        // must then be registered on the machine. With a driver the connection is described in
        // full and needs no registration.
        if (drivers.db2.isEmpty()) {
            target.dsn = info.dataSource;
        } else {
            target.driver = drivers.db2;
            target.attributes << qMakePair(QStringLiteral("DATABASE"), info.dataSource);
            // The server is stored as "Host:Port".
            QString host, port;
            // A location "dbhost:50000" is meant to give HOSTNAME dbhost and PORT 50000. An empty
            // location adds neither, nor the protocol, and leaves the driver with the database
            // name alone.
            SplitHostPort(pairs.value("LOCATION"), host, port);
            if (!host.isEmpty())
                target.attributes << qMakePair(QStringLiteral("HOSTNAME"), host)
                                  << qMakePair(QStringLiteral("PROTOCOL"), QStringLiteral("TCPIP"));
            if (!port.isEmpty())
                target.attributes << qMakePair(QStringLiteral("PORT"), port);
        }
    } else {
        // "ODBC" and "BigQuery" name a data source; an "OLE DB" string of MSDASQL names a data
        // source or a driver with its attributes (server, port, database ...).
        target.dsn = pairs.value("DSN");
        // The second key is used only when the first is absent; a UID that is present but empty
        // stays empty.
        target.user = pairs.value("UID", pairs.value("USER ID"));
        target.password = pairs.value("PWD", pairs.value("PASSWORD"));
        // A data source name takes precedence: the driver is considered only without one, and only
        // for "OLE DB".
        if (target.dsn.isEmpty() && kind == "OLE DB" && !pairs.value("DRIVER").isEmpty()) {
            target.driver = LocalOdbcDriverName(pairs.value("DRIVER"));
            // These keys are carried by other members of the target or only choose the route, so
            // they are not repeated as driver attributes. Other pairs with a value, such as SERVER
            // or PORT, are passed on under their own keys.
            static const QStringList notAttributes = {"PROVIDER", "DRIVER", "DSN", "UID", "USER ID", "PWD", "PASSWORD"};
            for (auto it = pairs.begin(); it != pairs.end(); ++it)
                if (!notAttributes.contains(it.key()) && !it.value().isEmpty())
                    target.attributes << qMakePair(it.key(), it.value());
        }
    }
    // Past this check the target has a data source name or a driver, so the connection is not
    // tried without either.
    if (target.dsn.isEmpty() && target.driver.isEmpty())
        throw EVxError("No ODBC data source named for the database type " + kind);
    return target;
}

// The ODBC flag is tested before the type code, because ResolveConnTarget sets the flag without
// assigning a code and such a target could otherwise be rejected. The SQLite mode is passed on
// only when opening by type code.
std::unique_ptr<DbConnection> OpenTargetConnection(const TConnTarget &target, const QString &connStr,
                                                   SqliteOpenMode sqliteMode)
{
    if (target.odbc)
        return DbConnection::openOdbc(OdbcTargetFor(target.kind, connStr, GetOdbcDriverNames()), target.kind);
    if (target.dbType < 0)
        throw EVxError(QString("No database driver for the database type %1 on this machine").arg(target.kind));
    return std::make_unique<DbConnection>(target.dbType, connStr, GetOdbcDriverNames(), sqliteMode);
}

// Used on connection strings, not open connections, so it compares what is written: two names for
// one server count as different. Unknown types are never the same, even when both strings are
// equal.
bool SameDatabase(int typeA, const QString &connA, int typeB, const QString &connB)
{
    if (typeA < 0 || typeA != typeB)
        return false;
    const DbConnectInfo a = ParseDbConnectString(connA);
    const DbConnectInfo b = ParseDbConnectString(connB);
    if (typeA == 6) {
        // The file may stand under either key; Initial Catalog wins when the string has one.
        // RegistrationConnectString writes it as Data Source.
        const QString fa = a.hasInitialCatalog ? a.initialCatalog : a.dataSource;
        const QString fb = b.hasInitialCatalog ? b.initialCatalog : b.dataSource;
        // Made absolute, a relative and a full name of one file compare equal. Without the test
        // for empty, two strings that name no file would count as the same database.
        return !fa.isEmpty() && QFileInfo(fa).absoluteFilePath() == QFileInfo(fb).absoluteFilePath();
    }
    // The user belongs to the comparison, since in Oracle it also selects the schema: the same
    // service under another user is treated as different. Strings without a user, as for Windows
    // logons, have it empty on both sides and are decided by server and database.
    return a.dataSource.compare(b.dataSource, Qt::CaseInsensitive) == 0
        && a.initialCatalog.compare(b.initialCatalog, Qt::CaseInsensitive) == 0
        && a.userId.compare(b.userId, Qt::CaseInsensitive) == 0;
}

} // namespace vx
