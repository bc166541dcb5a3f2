// The connection strings built from stored type texts and registrations, the drivers they
// reach, and when two of them reach the same database.
#include "common/ucConnector.h"
#include "PgTestRole.h"
#include "TestServers.h"
#include "TestSupport.h"
#include "common/ucDBInfoFile.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vx;

namespace {

TEST(Connector, ConnectionStrings)
{
    const QString sep = ";";
    const QString text = ConnStrText("/data/in/", "Yes", &sep);
    EXPECT_TRUE(text.contains("Extended Properties=\"text;HDR=Yes;FMT=Delimited(;)\"")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(";MaxScanRows=0"));
    const QString plain = ConnStrText("/data/in/", "No", nullptr);
    EXPECT_TRUE(plain.contains("Extended Properties=\"text;HDR=No\""));
    EXPECT_FALSE(plain.contains("FMT="));
    EXPECT_EQ(ConnStrAzure("u", "srv", "db", "pw"),
              "Provider=SQLOLEDB;Persist Security Info=True;User ID=u@srv;Initial Catalog=db;Data Source=srv;"
              "Initial File Name=\"\";Server SPN=\"\";password=pw;Encrypt=True");
    EXPECT_EQ(ConnStrSqlServer("SQLNCLI11", "p", "u", "s", "d"),
              "Provider=SQLNCLI11;DataTypeCompatibility=80;Password=p;Persist Security Info=True;User ID=u;"
              "Data Source=s;Initial Catalog=d");
    EXPECT_EQ(ConnStrOdbc("p", "u", "dsn"), "Provider=MSDASQL;PWD=p;UID=u;DSN=dsn");
    // Stored type texts reach the drivers this machine has; the others fail naming the kind.
    EXPECT_EQ(ResolveConnTarget("OLE DB", "Provider=QPSQL;Data Source=h", 6, "x").dbType, 5);
    EXPECT_EQ(ResolveConnTarget("OLE DB", "Provider=QSQLITE;Data Source=f.db", 6, "x").dbType, 6);
    EXPECT_EQ(ResolveConnTarget("SQL Server Native", "...", 6, "x").dbType, 2);
    EXPECT_TRUE(ResolveConnTarget("Delimited", "...", 6, "x").textFolder);
    try {
        OpenTargetConnection(ResolveConnTarget("DB2", "Provider=IBMDADB2.1;Password=secret", 6, "x"), "Password=secret");
        ADD_FAILURE();
    } catch (const EVxError &e) {
        EXPECT_TRUE(e.message().contains("DB2"));
        EXPECT_FALSE(e.message().contains("secret"));
    }
    EXPECT_TRUE(SameDatabase(6, "Provider=QSQLITE;Data Source=/tmp/a/../r.db", 6, "Provider=QSQLITE;Data Source=/tmp/r.db"));
    EXPECT_FALSE(SameDatabase(5, "Data Source=h:1;Initial Catalog=a", 5, "Data Source=h:1;Initial Catalog=b"));
}

// The registration texts by type code: the fixed texts for 0 to 4, the added forms for 5 and 6,
// every value quoted where it needs it, and no text for another code.
TEST(Connector, RegistrationConnectStringsByTypeCode)
{
    struct Case {
        int type;
        const char *expected;
    };
    const Case cases[] = {
        {0, "Provider=OraOLEDB.Oracle.1;Password=p;Persist Security Info=True;User ID=u;Data Source=d"},
        {1, "Provider=SQLOLEDB;DataTypeCompatibility=80;Password=p;Persist Security Info=True;User ID=u;"
            "Data Source=s;Initial Catalog=d"},
        {2, "Provider=SQLNCLI11;DataTypeCompatibility=80;Password=p;Persist Security Info=True;User ID=u;"
            "Data Source=s;Initial Catalog=d"},
        {3, "Provider=SQLOLEDB;DataTypeCompatibility=80;Integrated Security=SSPI;Persist Security Info=True;"
            "Data Source=s;Initial Catalog=d;Encrypt=True;TrustServerCertificate=True"},
        {4, "Provider=SQLNCLI11;DataTypeCompatibility=80;Integrated Security=SSPI;Persist Security Info=True;"
            "Data Source=s;Initial Catalog=d;Encrypt=True;TrustServerCertificate=True"},
        {5, "Provider=QPSQL;Password=p;User ID=u;Data Source=s;Initial Catalog=d"},
        {6, "Provider=QSQLITE;Data Source=d"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RegistrationConnectString(c.type, "s", "d", "u", "p"), c.expected) << c.type;
    EXPECT_EQ(RegistrationConnectString(1, "s", "d", "u", "a;b\"c"),
              "Provider=SQLOLEDB;DataTypeCompatibility=80;Password=\"a;b\"\"c\";Persist Security Info=True;User ID=u;"
              "Data Source=s;Initial Catalog=d");
    EXPECT_EQ(ParseDbConnectString(RegistrationConnectString(5, "s", "d", "u", " p;'x ")).password, " p;'x ");
    EXPECT_THROW(RegistrationConnectString(7, "s", "d", "u", "p"), EVxError);
}

TEST(Connector, ValuesWrittenByConnValueReadBackWhole)
{
    const QString values[] = {"plain", "", "a;b", "say \"hi\"", "it's", "\"", "'quoted'", " padded ", "x=y;\"z'",
                              "\"\";;''", "{x}", "{", "{a}}b}"};
    for (const QString &v : values) {
        const auto info = ParseDbConnectString("Provider=QPSQL;Password=" + ConnValue(v) + ";User ID=" + ConnValue(v)
                                               + ";Data Source=" + ConnValue(v) + ";Initial Catalog=db");
        EXPECT_EQ(info.password, v);
        EXPECT_EQ(info.userId, v);
        EXPECT_EQ(info.dataSource, v);
        EXPECT_EQ(info.initialCatalog, "db") << v.toStdString();
    }
    // Values that need no quotes are written as they are: stored strings keep their form.
    EXPECT_EQ(ConnValue("C:\\Data\\in x\\"), "C:\\Data\\in x\\");
}

// Passwords that end a "Key=Value" pair early or open a quoted value, each on a PostgreSQL role
// of its own.
const QString kAwkwardPasswords[] = {QString("pa;ss'word"), QString("x\";y'z;\"\"")};

QString CurrentUser(DbConnection &db)
{
    SqlStatement q(db);
    q.setSql("select current_user");
    q.exec();
    return q.next() ? q.value(0).toString() : QString();
}

TEST(Connector, RegisteredAndConfiguredPasswordsWithSeparatorsAndQuotesOpen)
{
    for (const QString &password : kAwkwardPasswords) {
        vxtest::PgRole role(password);
        const QString server = vxtest::PgRole::server(), database = vxtest::PgRole::database();
        // A registered database and the configuration's repository, built from the same values.
        const QString registration = RegistrationConnectString(5, server, database, role.name(), password);
        const QString configuration = *BuildConnectString(TDBInfo{password, database, server, "QPSQL", role.name(), 5});
        DbConnection viaRegistration(5, registration);
        EXPECT_EQ(CurrentUser(viaRegistration), role.name()) << password.toStdString();
        DbConnection viaConfiguration(5, configuration);
        EXPECT_EQ(CurrentUser(viaConfiguration), role.name()) << password.toStdString();
        EXPECT_THROW(DbConnection(5, RegistrationConnectString(5, server, database, role.name(), password + "x")),
                     EVxError);
    }
}

// A template's ODBC kinds, from the stored values to the open connection: a password holding
// ODBC's braces and separators and the connection string's quotes logs on through each kind; a
// wrong one fails naming the kind and never showing the password.
TEST(Connector, OdbcTemplatePasswordsWithBracesSeparatorsAndQuotesOpen)
{
    vxtest::TempDir dir;
    vxtest::writePgOdbcDataSource(dir.path(), "vx_pg");
    const QString passwords[] = {QString("{p;w}}d\"'"), QString("}{;PWD=x} y"), QString("'a=b;c'"),
                                 QString("'quoted'"), QString("\"dq\""), QString(" padded ")};
    for (const QString &password : passwords) {
        vxtest::PgRole role(password);
        for (const QString kind : {"ODBC", "BigQuery", "DB2"}) {
            SCOPED_TRACE((kind + " / " + password).toStdString());
            QString provider;
            const QString connStr = ConnStrForType(kind, password, role.name(), "vx_pg", "", false, &provider);
            auto db = OpenTargetConnection(ResolveConnTarget(kind, connStr, 6, "x"), connStr);
            EXPECT_EQ(CurrentUser(*db), role.name());
            EXPECT_EQ(db->dialect().typeCode(), 5);
            const QString wrong = ConnStrForType(kind, password + "x", role.name(), "vx_pg", "", false, &provider);
            try {
                OpenTargetConnection(ResolveConnTarget(kind, wrong, 6, "x"), wrong);
                ADD_FAILURE() << "a wrong password logged on";
            } catch (const EVxError &e) {
                EXPECT_TRUE(e.message().contains(kind)) << e.message().toStdString();
                EXPECT_FALSE(e.message().contains(password)) << e.message().toStdString();
            }
        }
    }
}

// An "OLE DB" string of MSDASQL is an ODBC string: a value in braces runs to its closing brace,
// "}}" standing for a brace inside, as the driver reads it. Such a password logs on through
// odbc-postgresql; a wrong one fails without showing it.
TEST(Connector, OdbcBracedValuesOfAnOleDbStringReachTheDriverWhole)
{
    const vxtest::PgServer pg = vxtest::pgServer();
    const QString passwords[] = {QString("a;b"), QString("p;w}d"), QString("}{;PWD=x} y"), QString("{x}"),
                                 QString("'q'\"")};
    for (const QString &password : passwords) {
        SCOPED_TRACE(password.toStdString());
        vxtest::PgRole role(password);
        const auto connStr = [&](const QString &pwd) {
            return "Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=" + pg.host + ";Port=" + QString::number(pg.port)
                + ";Database={" + pg.database + "};Uid=" + role.name() + ";Pwd={" + QString(pwd).replace("}", "}}")
                + "};SSLmode=disable";
        };
        const QString conn = connStr(password);
        EXPECT_EQ(ParseConnectStringPairs(conn).value("PWD"), password);
        EXPECT_EQ(ParseConnectStringPairs(conn).value("SSLMODE"), "disable");
        auto db = OpenTargetConnection(ResolveConnTarget("OLE DB", conn, 6, "x"), conn);
        EXPECT_EQ(CurrentUser(*db), role.name());
        const QString wrong = connStr(password + "x");
        try {
            OpenTargetConnection(ResolveConnTarget("OLE DB", wrong, 6, "x"), wrong);
            ADD_FAILURE() << "a wrong password logged on";
        } catch (const EVxError &e) {
            EXPECT_FALSE(e.message().contains(password)) << e.message().toStdString();
        }
    }
}

// The README's table of connection strings, filled in for the PostgreSQL test server and an
// SQLite file, opens each string as the "OLE DB" type on the database it is listed for.
TEST(Connector, TheReadmesConnectionStringsOpenTheirDatabases)
{
    QFile readme(QStringLiteral(VX_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    static const QRegularExpression row(R"(^\| ([^|`]+) \| `(Provider=[^`]+)` \|$)", QRegularExpression::MultilineOption);
    vxtest::TempDir dir;
    const vxtest::PgServer pg = vxtest::pgServer();
    const QString file = dir.path() + "/readme.db";
    DbConnection::openSqliteFile(file);
    QStringList databases;
    for (auto m = row.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        const QString database = match.captured(1).trimmed();
        SCOPED_TRACE(database.toStdString());
        databases << database;
        QString conn = match.captured(2);
        conn.replace("HOST", pg.host).replace("PORT", QString::number(pg.port)).replace("DATABASE", pg.database)
            .replace("DATASOURCE", "vx_readme").replace("USER", pg.user).replace("PASSWORD", pg.password)
            .replace("FILE", file);
        // Written only now: it points the driver manager away from the installed drivers' list.
        if (conn.contains("DSN="))
            vxtest::writePgOdbcDataSource(dir.path(), "vx_readme");
        auto db = OpenTargetConnection(ResolveConnTarget("OLE DB", conn, 6, "x"), conn);
        EXPECT_EQ(db->dialect().typeCode(), database.startsWith("SQLite") ? 6 : 5);
        db->exec("select 1");
    }
    EXPECT_EQ(databases.size(), 4) << databases.join(", ").toStdString();
}

// "ODBC" and "BigQuery" reach the data source their string names; "DB2" the driver the settings
// name, with the database, host and port of its string, or without one the data source of the
// database's name. "Microsoft Access" stays refused, naming the kind.
TEST(Connector, OdbcKindsReachADataSourceOrTheDb2Driver)
{
    EXPECT_TRUE(ResolveConnTarget("BigQuery", ConnStrOdbc("pw", "etl", "sales"), 6, "x").odbc);
    EXPECT_TRUE(ResolveConnTarget("DB2", ConnStrDb2("pw", "etl", "SALES", "h:1"), 6, "x").odbc);
    EXPECT_FALSE(ResolveConnTarget("SQL Server", "...", 6, "x").odbc);

    OdbcDriverNames drivers;
    const OdbcTarget odbc = OdbcTargetFor("ODBC", "Provider=MSDASQL;PWD=\"p;w\";UID=etl;DSN=sales", drivers);
    EXPECT_EQ(odbc.dsn, "sales");
    EXPECT_EQ(odbc.user, "etl");
    EXPECT_EQ(odbc.password, "p;w");
    const QString db2 = ConnStrDb2("pw", "etl", "SALESDB", "db2.example:50000");
    EXPECT_EQ(OdbcTargetFor("DB2", db2, drivers).dsn, "SALESDB");
    drivers.db2 = "IBM DB2 ODBC DRIVER";
    const OdbcTarget viaDriver = OdbcTargetFor("DB2", db2, drivers);
    EXPECT_EQ(viaDriver.dsn, "");
    EXPECT_EQ(viaDriver.driver, "IBM DB2 ODBC DRIVER");
    const QList<QPair<QString, QString>> attributes{
        {"DATABASE", "SALESDB"}, {"HOSTNAME", "db2.example"}, {"PROTOCOL", "TCPIP"}, {"PORT", "50000"}};
    EXPECT_EQ(viaDriver.attributes, attributes);
    EXPECT_EQ(viaDriver.user, "etl");
    EXPECT_EQ(viaDriver.password, "pw");

    try {
        OpenTargetConnection(ResolveConnTarget("Microsoft Access", ConnStrJet("/data/orders.mdb"), 6, "x"),
                             ConnStrJet("/data/orders.mdb"));
        ADD_FAILURE() << "an Access database was opened";
    } catch (const EVxError &e) {
        EXPECT_TRUE(e.message().contains("Microsoft Access")) << e.message().toStdString();
    }
}

} // namespace
