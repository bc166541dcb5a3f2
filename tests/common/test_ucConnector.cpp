// The connection strings built from stored type texts, the drivers they reach, and when two of
// them reach the same database.
#include "common/ucConnector.h"
#include "platform/vxError.h"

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

} // namespace
