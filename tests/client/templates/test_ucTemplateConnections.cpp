// The template's test connections: the strings built by type (with the data folders of a real
// Sys_Dir table), and connections opened for real on SQLite files, a text folder and the
// PostgreSQL test server; every failure names its side and never the string or the password.
#include "DbTestBackends.h"
#include "TemplateStoreTestSetup.h"
#include "client/templates/ucTemplateConnections.h"
#include "common/vxSqlStatement.h"
#include "common/vxDbError.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace vx;
using namespace vx::client;
using namespace tstest;

namespace {

class TemplateConnectionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        folders = MakeEditBuffer(dir.path() + "/folders.db");
        // The folder must really exist, because a later test writes a CSV file into it and opens
        // it as a text folder.
        QDir().mkpath(dir.path() + "/in");
        // Code 4 is stored without a closing separator and code 5 as a Windows path with
        // backslashes, so building a path has to cope with both forms.
        InsertFilled(*folders, "Sys_Dir", {{"iDirCode", 4}, {"sClientPath", dir.path() + "/in"}});
        InsertFilled(*folders, "Sys_Dir", {{"iDirCode", 5}, {"sClientPath", "C:\\Data\\Files\\"}});
        // The repository target names the same SQLite file that holds the folder table, so opening
        // the repository needs no second database.
        repository = {6, "Provider=QSQLITE;Data Source=" + dir.path() + "/folders.db"};
    }

    // Gives a complete set of values for a source of the given type. Tests change the side, folder
    // or string afterwards, so a field they leave alone keeps the value set here.
    TConnectionValues source(const QString &type)
    {
        TConnectionValues v;
        v.side = TConnectionSide::Source;
        v.sDBType = type;
        v.sDBServer = "db-host";
        v.sDBSchema = "sales";
        v.sDBUserName = "loader";
        // The semicolon and the quote both have a meaning inside a connection string, so this
        // password breaks a string that is built without quoting and an error cleaner that stops
        // at the first semicolon.
        v.password = "Pa;ss\"word";
        return v;
    }

    // Declared first and so destroyed last, after the connection to the file that lies inside it.
    vxtest::TempDir dir;
    std::unique_ptr<DbConnection> folders;
    TRepositoryTarget repository;
};

TEST_F(TemplateConnectionsTest, StringsByType)
{
    // The contains list names parts that must appear somewhere in the built string. Their order
    // and any further keys are left open.
    struct Case {
        QString type;
        bool destination;
        QVariant dirCode;
        QString sep;
        QStringList contains;
        QString provider;
    };
    // Some types reshape the plain values. "SQL Azure" adds the server to the user, so loader
    // becomes loader@db-host, and "DB2" puts the schema in Data Source and the server in Location.
    // "Delimited" with a comma gives FMT=Delimited(,), while a tab leaves the FMT part out. For
    // "Microsoft Access", folder 5 and the schema sales join into a path with forward slashes; the
    // row checks its end and not the drive letter.
    const Case cases[] = {
        {"SQL Azure", false, {}, "", {"User ID=loader@db-host", "Initial Catalog=sales", "Data Source=db-host"}, "SQLOLEDB"},
        {"DB2", true, {}, "", {"Data Source=sales", "Location=db-host"}, "IBMDADB2.1"},
        {"Oracle", false, {}, "", {"Provider=OraOLEDB.Oracle.1", "Data Source=sales"}, "OraOLEDB.Oracle.1"},
        {"SQL Server WA", false, {}, "", {"Integrated Security=SSPI", "Data Source=db-host"}, "SQLOLEDB"},
        {"SQL Server Native", true, {}, "", {"Provider=SQLNCLI11", "User ID=loader"}, "SQLNCLI11"},
        {"ODBC", false, {}, "", {"DSN=sales", "UID=loader"}, "MSDASQL"},
        {"Delimited", false, 4, ",", {"FMT=Delimited(,)", "HDR=Yes", "MaxScanRows=0"}, "Microsoft.Jet.OLEDB.4.0"},
        {"Delimited", false, 4, "tab", {"Extended Properties=\"text;HDR=Yes\""}, "Microsoft.Jet.OLEDB.4.0"},
        {"Fixed-Length", false, 4, ",", {"Extended Properties=\"text;HDR=Yes\""}, "Microsoft.Jet.OLEDB.4.0"},
        {"Microsoft Access", false, 5, "", {"/Data/Files/sales"}, "Microsoft.Jet.OLEDB.4.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        TConnectionValues v = source(c.type);
        if (c.destination)
            v.side = TConnectionSide::Destination;
        v.dirCode = c.dirCode;
        v.sSrcFieldHdr = "Yes";
        v.sSrcFieldSep = c.sep;
        const TConnectionBuild b = TTemplateConnections::Build(v, *folders, repository);
        for (const QString &part : c.contains)
            EXPECT_TRUE(b.connStr.contains(part)) << b.connStr.toStdString();
        EXPECT_EQ(b.provider, c.provider);
    }
    // The tab delimiter is stored as "TAB"; the folder of code 4 ends in a separator.
    TConnectionValues tab = source("Delimited");
    tab.dirCode = 4;
    tab.sSrcFieldSep = "tab";
    const TConnectionBuild b = TTemplateConnections::Build(tab, *folders, repository);
    EXPECT_EQ(b.fieldSep, "TAB");
    // The stored path ends in "/in", and Build adds the separator so that a file name can be
    // appended directly.
    EXPECT_EQ(b.dirPath, dir.path() + "/in/");
    EXPECT_EQ(b.dirCode, 4);
    EXPECT_FALSE(b.connStr.contains("FMT="));
}

TEST_F(TemplateConnectionsTest, SidesWithoutTheirOwnString)
{
    // File and plug-in destinations open nothing; the XML, file and plug-in sources the
    // repository, a plug-in source for reading only.
    for (const QString &type : {"File", "Plug-in", "Teradata"}) {
        TConnectionValues v = source(type);
        v.side = TConnectionSide::Destination;
        // For these destinations ok is true although nothing was opened: ok reports that nothing
        // failed, and opened() tells whether there is a connection to use.
        const TTestConnection c = TTemplateConnections::OpenTestConnection(v, *folders, repository);
        EXPECT_TRUE(c.ok) << type.toStdString();
        EXPECT_FALSE(c.opened());
    }
    // An "OLE DB" side takes its connection string from sDBConnStr, which is not filled in here,
    // so there is nothing to open.
    TConnectionValues empty = source("OLE DB");
    EXPECT_FALSE(TTemplateConnections::OpenTestConnection(empty, *folders, repository).opened());
    for (const QString &type : {"XML-ADO-RS", "XML-RS", "Text", "Binary", "Plug-in"}) {
        const TTestConnection c = TTemplateConnections::OpenTestConnection(source(type), *folders, repository);
        ASSERT_TRUE(c.ok) << c.error.toStdString();
        EXPECT_TRUE(c.db) << type.toStdString();
        EXPECT_EQ(c.build.connStr, repository.connStr);
        // Of the five types in the loop, "Plug-in" is the one that must be marked read-only.
        EXPECT_EQ(c.build.readOnly, type == "Plug-in");
    }
}

TEST_F(TemplateConnectionsTest, OpensSqliteFilesAndTextFolders)
{
    // Creates the target file with its table beforehand and then closes it, so the connection
    // under test is the one that has the file open.
    auto existing = DbConnection::openSqliteFile(dir.path() + "/target.db");
    existing->exec("create table T (a int)");
    existing.reset();
    TConnectionValues v = source("OLE DB");
    v.side = TConnectionSide::Destination;
    v.sDBConnStr = "Provider=QSQLITE;Data Source=" + dir.path() + "/target.db";
    TTestConnection c = TTemplateConnections::OpenTestConnection(v, *folders, repository);
    ASSERT_TRUE(c.ok) << c.error.toStdString();
    ASSERT_TRUE(c.db);
    // The insert works only if the existing file was opened, since a newly created database would
    // have no table T.
    c.db->exec("insert into T values (1)");

    // A mistyped file is an error, and no empty database is left behind.
    v.sDBConnStr = "Provider=QSQLITE;Data Source=" + dir.path() + "/typo.db";
    // SQLite normally creates a missing file when it is opened, so the failure has to come without
    // leaving that file behind, which the last check of this block confirms.
    c = TTemplateConnections::OpenTestConnection(v, *folders, repository);
    EXPECT_FALSE(c.ok);
    EXPECT_TRUE(c.error.startsWith("Destination: ")) << c.error.toStdString();
    EXPECT_FALSE(c.error.contains("Provider=")) << c.error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.path() + "/typo.db"));

    QFile csv(dir.path() + "/in/orders.csv");
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("ID,NAME\n1,Ann\n");
    // Closing the file writes the buffered text to disk before the folder is opened.
    csv.close();
    TConnectionValues text = source("Delimited");
    text.dirCode = 4;
    text.sSrcFieldHdr = "Yes";
    text.sSrcFieldSep = ",";
    c = TTemplateConnections::OpenTestConnection(text, *folders, repository);
    ASSERT_TRUE(c.ok) << c.error.toStdString();
    // A delimited source comes back as a text folder in its own member, so callers have to look
    // there and not just at db.
    ASSERT_TRUE(c.textFolder);
    EXPECT_EQ(c.textFolder->folder(), dir.path() + "/in/");
}

TEST_F(TemplateConnectionsTest, FailuresNameTheSideNeverTheStringOrPassword)
{
    const vxtest::PgServer pg = vxtest::pgServer();
    struct Case {
        TConnectionValues values;
        QString prefix;
    };
    std::vector<Case> cases;
    {
        TConnectionValues v = source("OLE DB");
        // The semicolon splits the password. A cleaner that cuts at the first semicolon would
        // leave "Secret" in the message, which is why that word is also checked on its own below.
        v.password = "Wr0ng;Secret";
        // The host and port fill %1 and %2 one after the other, and the last call fills %3 and %4
        // together. The password is written directly into the text and kept in quotes, so that its
        // semicolon does not end the value.
        v.sDBConnStr = QString("Provider=QPSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=\"Wr0ng;Secret\"")
                           .arg(pg.host)
                           .arg(pg.port)
                           .arg(pg.database, pg.user);
        cases.push_back({v, "Source: "});
    }
    {
        TConnectionValues v = source("SQL Server");
        v.side = TConnectionSide::Destination;
        // SQL Server writes the port after a comma, so this asks for port 1 on the local machine,
        // where no server is expected to answer.
        v.sDBServer = "127.0.0.1,1";
        cases.push_back({v, "Destination: "});
    }
    {
        // A folder type without its folder is refused rather than read from "/".
        TConnectionValues v = source("Fixed-Length");
        cases.push_back({v, "Source: "});
    }
    {
        TConnectionValues v = source("Microsoft Access");
        v.dirCode = 9;  // no such folder
        cases.push_back({v, "Source: "});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.values.sDBType.toStdString());
        const TTestConnection t = TTemplateConnections::OpenTestConnection(c.values, *folders, repository);
        EXPECT_FALSE(t.ok);
        EXPECT_FALSE(t.opened());
        EXPECT_TRUE(t.error.startsWith(c.prefix)) << t.error.toStdString();
        // The message must say something after the side's name, so the bare prefix is not enough.
        EXPECT_GT(t.error.size(), c.prefix.size());
        EXPECT_FALSE(t.error.contains(c.values.password)) << t.error.toStdString();
        EXPECT_FALSE(t.error.contains("Secret")) << t.error.toStdString();
        // A refusal can come before any string is built. Every text contains the empty string, so
        // without this condition the check would fail for such a case.
        if (!t.build.connStr.isEmpty())
            EXPECT_FALSE(t.error.contains(t.build.connStr)) << t.error.toStdString();
    }
}

TEST_F(TemplateConnectionsTest, PasswordsInsideOleDbAndOdbcStringsStayOutOfErrors)
{
    // The password box is empty for an "OLE DB" side: the secret is inside the string.
    const vxtest::PgServer pg = vxtest::pgServer();
    // box is what the password field holds, and secret is the piece that must not appear in the
    // error. For the quoted password, secret is the part after the semicolon, the piece that
    // careless splitting would leave behind.
    struct Case {
        QString type, connStr, box;
        QString secret;
    };
    const Case cases[] = {
        {"OLE DB",
         QString("Provider=QPSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=\"Wr0ng;Secret1\"")
             .arg(pg.host)
             .arg(pg.port)
             .arg(pg.database, pg.user),
         "", "Secret1"},
        {"OLE DB", "Provider=SQLOLEDB;Data Source=127.0.0.1,1;Initial Catalog=x;User ID=sa;Password=Secret2", "",
         "Secret2"},
        {"OLE DB", "Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;Uid=u;Pwd=Secret3;", "", "Secret3"},
        {"ODBC", "", "Secret4", "Secret4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.connStr.toStdString());
        TConnectionValues v = source(c.type);
        // The "ODBC" case takes its DSN from the schema, so a name that does not exist makes it
        // fail while its password comes from the box.
        v.sDBSchema = "no_such_dsn";
        v.sDBConnStr = c.connStr;
        v.password = c.box;
        const TTestConnection t = TTemplateConnections::OpenTestConnection(v, *folders, repository);
        EXPECT_FALSE(t.ok);
        EXPECT_TRUE(t.error.startsWith("Source: ")) << t.error.toStdString();
        EXPECT_FALSE(t.error.contains(c.secret)) << t.error.toStdString();
        EXPECT_FALSE(t.error.contains(t.build.connStr)) << t.error.toStdString();
    }
    // Whatever form a driver quotes the string's password in.
    const QString conn = "Provider=SQLOLEDB;User ID=sa;Password=\"se;cr et\"";
    // The same password appears in braces, in single quotes and in double quotes. The password
    // argument is empty, so the cleaner has to find the value in conn; the check looks for "cr
    // et", the part after the semicolon.
    for (const QString &text : {QString("login failed: PWD={se;cr et}"), QString("using password 'se;cr et'"),
                                QString("Password=\"se;cr et\" refused")}) {
        const QString clean = TTemplateConnections::CleanErrorText(text, conn, "");
        EXPECT_FALSE(clean.contains("cr et")) << clean.toStdString();
    }
}

// A "Plug-in" source's connection is the repository's, for reading only: a change through it is
// refused and the repository keeps its rows, while the other repository kinds stay writable.
class PlugInConnectionTest : public testing::TestWithParam<vxtest::Backend> {};

TEST_P(PlugInConnectionTest, APlugInSourceReadsTheRepositoryButCannotChangeIt)
{
    vxtest::DbBackend backend(GetParam());
    auto owner = backend.open();
    owner->exec("create table victim (a int)");
    owner->exec("insert into victim values (1)");
    // On a backend with a schema the table name is qualified, so the query finds the table without
    // relying on the search path of the connection under test.
    const QString table = backend.schema().isEmpty() ? QString("victim") : backend.schema() + ".victim";
    const TRepositoryTarget repository{backend.dbType(), QString()};
    // Counts through the owner's connection, so the result shows what the repository holds and not
    // what the tested connection reports.
    const auto rows = [&] {
        SqlStatement q(*owner);
        q.setSql("select count(*) from " + table);
        q.exec();
        q.next();
        return q.value(0).toInt();
    };
    // The order matters. "Plug-in" must leave the single row in place, because "Text" also expects
    // to read 1 before it adds the second row.
    for (const QString type : {"Plug-in", "Text"}) {
        SCOPED_TRACE(type.toStdString());
        TConnectionValues v;
        v.sDBType = type;
        const TTestConnection c = TTemplateConnections::OpenTestConnection(v, *owner, repository);
        ASSERT_TRUE(c.ok) << c.error.toStdString();
        ASSERT_TRUE(c.db);
        SqlStatement read(*c.db);
        read.setSql("select count(*) from " + table);
        read.exec();
        ASSERT_TRUE(read.next());
        EXPECT_EQ(read.value(0).toInt(), 1);
        // The read is finished before the change, since a SELECT left open can hold a lock on a
        // SQLite file.
        read.close();
        if (type == "Plug-in") {
            // The delete has to fail with an exception, and the count after it shows that the row
            // is still there.
            EXPECT_THROW(c.db->exec("delete from " + table), EDbError);
            EXPECT_EQ(rows(), 1);
        } else {
            c.db->exec("insert into " + table + " values (2)");
            EXPECT_EQ(rows(), 2);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, PlugInConnectionTest,
                         testing::Values(vxtest::Backend::Sqlite, vxtest::Backend::Postgres), vxtest::BackendName);

TEST(TemplateConnectionErrors, CleanErrorTextTakesOutStringAndPasswordPairs)
{
    const QString conn = "Provider=X;Password=abc;User ID=u";
    // The whole string becomes one marker. It has to be replaced before the password inside it is
    // masked, or the text would no longer match the string and its other parts would stay visible.
    EXPECT_EQ(TTemplateConnections::CleanErrorText("failed: " + conn, conn, "abc"), "failed: (connection string)");
    // Two rules meet here. The value after PWD= is masked up to the semicolon with no password
    // given for it, and the separate abc is masked because it equals the password passed in.
    EXPECT_EQ(TTemplateConnections::CleanErrorText("login PWD=zz1; user abc", "", "abc"), "login PWD=****; user ****");
    // A quoted value is taken as a whole, so the semicolon in "q;r" does not end it, and the
    // spaces around the equals sign are dropped.
    EXPECT_EQ(TTemplateConnections::CleanErrorText("password = \"q;r\" refused", "", ""), "password=**** refused");
    // Of the three combinations checked, the test connection is skipped when the first argument is
    // true and the second false.
    EXPECT_TRUE(TTemplateConnections::SkipsTestConnection(true, false));
    EXPECT_FALSE(TTemplateConnections::SkipsTestConnection(true, true));
    EXPECT_FALSE(TTemplateConnections::SkipsTestConnection(false, false));
}

} // namespace
