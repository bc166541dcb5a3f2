// The template's test connections against the PostgreSQL test server and a real text folder: an
// "OLE DB" string reaching PostgreSQL, a wrong password told with its side and never the
// password, and a "Delimited" folder answering a select over its file.
#include "PgTestRole.h"
#include "TemplateStoreTestSetup.h"
#include "client/templates/ucTemplateConnections.h"
#include "client/templates/ucTemplateTestConnections.h"
#include "common/ucConnector.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;

namespace {

// Opens the connections a template describes and runs a query through them, so a pass means that
// the connection answers, not merely that the call succeeded. SetUp writes a SQLite file with the
// folder row for code 4, and the folders connection and the repository target both name that file.
// One test builds its values with oleDb and a temporary role; the other fills in the text fields
// itself.
class TemplateConnectionsLiveTest : public testing::Test {
protected:
    void SetUp() override
    {
        folders = tstest::MakeEditBuffer(dir.path() + "/folders.db");
        QDir().mkpath(dir.path() + "/in");
        tstest::InsertFilled(*folders, "Sys_Dir", {{"iDirCode", 4}, {"sClientPath", dir.path() + "/in"}});
        repository = {6, "Provider=QSQLITE;Data Source=" + dir.path() + "/folders.db"};
    }
    TConnectionValues oleDb(const QString &user, const QString &password)
    {
        TConnectionValues v;
        v.sDBType = "OLE DB";
        // Only the password goes through ConnValue: a semicolon in it would otherwise end the
        // Password part of the string.
        v.sDBConnStr = "Provider=QPSQL;Password=" + ConnValue(password) + ";User ID=" + user
            + ";Data Source=" + vxtest::PgRole::server() + ";Initial Catalog=" + vxtest::PgRole::database();
        return v;
    }

    // Members are destroyed in reverse order, so folders closes its file before dir goes.
    vxtest::TempDir dir;
    std::unique_ptr<DbConnection> folders;
    TRepositoryTarget repository;
};

TEST_F(TemplateConnectionsLiveTest, AnOleDbStringReachesPostgreSqlAndAWrongPasswordIsTold)
{
    // A semicolon, something that reads like another key, and both quote characters: the login
    // works only if quoting and parsing agree.
    const QString password = "p;Mode=x'\"";
    vxtest::PgRole role(password);
    TTemplateTestConnections connections;
    QString error;
    ASSERT_TRUE(connections.Set_Src_DB(oleDb(role.name(), password), false, true, false, *folders, repository, error))
        << error.toStdString();
    ASSERT_TRUE(connections.source.db);
    SqlStatement q(*connections.source.db);
    // The server names the logged-in user, which proves that the role in the string was the one
    // used.
    q.setSql("select current_user");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), role.name());

    // The destination side with a wrong password: told with its side, the password kept out.
    TConnectionValues wrongDestination = oleDb(role.name(), "wrong;secret");
    // oleDb leaves side at its default, which the source calls rely on, so the destination has to
    // be set here.
    wrongDestination.side = TConnectionSide::Destination;
    EXPECT_FALSE(connections.Set_Dest_DB(wrongDestination, false, false, *folders, repository, error));
    EXPECT_TRUE(error.startsWith("Destination: ")) << error.toStdString();
    EXPECT_FALSE(error.contains("wrong;secret")) << error.toStdString();
    EXPECT_FALSE(error.contains("Provider=")) << error.toStdString();
    TConnectionValues wrongSource = oleDb(role.name(), "wrong;secret");
    EXPECT_FALSE(connections.Set_Src_DB(wrongSource, false, true, false, *folders, repository, error));
    EXPECT_TRUE(error.startsWith("Source: ")) << error.toStdString();
    // The first call had connected the source; the failed one must not leave that connection in
    // place.
    EXPECT_FALSE(connections.source.connected());
}

TEST_F(TemplateConnectionsLiveTest, ADelimitedFolderAnswersASelectOverItsFile)
{
    QFile csv(dir.path() + "/in/debian.csv");
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("PACKAGE,VERSION\nqt6-base-dev,6.4.2\nlibpq-dev,15.5\n");
    csv.close();
    TConnectionValues v;
    v.sDBType = "Delimited";
    // Matches the iDirCode inserted in SetUp, whose sClientPath is the folder holding the file.
    v.dirCode = 4;
    v.sSrcFieldHdr = "Yes";
    v.sSrcFieldSep = ",";
    TTestConnection c = TTemplateConnections::OpenTestConnection(v, *folders, repository);
    ASSERT_TRUE(c.ok) << c.error.toStdString();
    ASSERT_TRUE(c.textFolder);
    SqlStatement q(c.textFolder->connection());
    q.setSql(c.textFolder->prepare("select * from [debian.csv]"));
    q.exec();
    QStringList packages;
    while (q.next())
        packages << q.value(0).toString() + "=" + q.value(1).toString();
    // With the header set to "Yes", the PACKAGE,VERSION line gives no row: three lines yield two.
    EXPECT_EQ(packages, (QStringList{"qt6-base-dev=6.4.2", "libpq-dev=15.5"}));
}

} // namespace
