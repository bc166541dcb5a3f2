// The server data module: template rows, repository helpers, and the source, destination and
// bulk-load connections built from stored type texts.
#include "ServerTestRepo.h"

#include "PgTestRole.h"
#include "common/ucConnector.h"
#include "common/ucScrambler.h"
#include "common/ucStoredValues.h"
#include "common/ucTextRoutines.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace vxtest;

namespace {

// Each test gets its own SQLite repository and works on the data module that belongs to it, so
// rows and log entries from one test never reach the next.
class DataModuleTest : public ::testing::Test {
protected:
    ServerRepo repo{Backend::Sqlite};
    // A reference into repo, which must stay declared first because members are initialised in
    // declaration order.
    Tdm_Main &dm = *repo.dm;
    // Rows read "type|message" and are sorted by message text, not by time, so last() is the
    // highest text and not necessarily the newest entry.
    QStringList log() { return repo.rows("select sMsgType, sMsg from Sys_Log order by sMsg"); }
};

TEST_F(DataModuleTest, TemplateWithoutSequencesOpensEmpty)
{
    repo.insert("IMP_MAIN", {{"iMainCode", 3}, {"iVerNum", 1}, {"sName", "t"}, {"sCreatedBy", "T"}, {"iErrorSetCode", 0}});
    dm.Open_tables(3, 1);
    EXPECT_EQ(dm.qry_IMP_MAIN.RecordCount(), 1);
    EXPECT_TRUE(dm.qry_Imp_Cfg.IsEmpty());
    EXPECT_TRUE(dm.qry_Imp_Src_Fld.IsEmpty());
    EXPECT_TRUE(dm.qry_Imp_Dest_Tbl.IsEmpty());
    dm.Refresh_Tables();
    EXPECT_TRUE(dm.tb_Sys_ErrorsSet.Active());
}

TEST_F(DataModuleTest, RepositoryHelpers)
{
    repo.insert("Sys_Dir", {{"iDirCode", 2}, {"sDirName", "in"}, {"sPath", "/data/in"}, {"sClientPath", "x"},
                            {"sProcSvr", "ANY"}});
    EXPECT_EQ(dm.GetServerDir(2), "/data/in/");
    // An unknown code yields "/" rather than an empty string, so a missing directory row cannot be
    // recognised by testing for emptiness.
    EXPECT_EQ(dm.GetServerDir(99), "/");
    EXPECT_TRUE(dm.TableExist("Sys_Log"));
    EXPECT_FALSE(dm.TableExist("No_Such_Table"));
    EXPECT_FALSE(dm.TableExist("Sys_Log; delete from Sys_Dir"));
    dm.LogEvent("started", "Dispatcher", "Info", "SVC");
    EXPECT_EQ(repo.rows("select sEventType, sModule, sMsg from Sys_Events_Log"), QStringList{"Info|Dispatcher|started"});
    repo.insert("Sys_Jobs_Que", {{"iJobCode", 5}, {"iMainCode", 1}, {"iVerNum", 1}, {"sJobType", "I"},
                                 {"sSubmitedBy", "T"}, {"sStatus", "In Progress"}});
    dm.iJobRunSeq = 2;
    // One call does two things: it writes prefix and exception text as a single Error row, and it
    // moves queue row 5 from "In Progress" to "Error".
    dm.LogDBError("Source DB: ", EVxError("no route"), 5);
    EXPECT_EQ(log(), QStringList{"Error|Source DB: no route"});
    EXPECT_EQ(repo.rows("select sStatus from Sys_Jobs_Que"), QStringList{"Error"});
    // No database is registered here, so the open returns false without logging; the one row
    // counted next is still the "no route" entry.
    EXPECT_FALSE(dm.OpenPathmereConnection(5));
    EXPECT_EQ(log().size(), 1);
}

TEST_F(DataModuleTest, SourceConnectionsByStoredType)
{
    TempDir in;
    in.write("orders.csv", "ID;NAME\r\n1;a\r\n");
    repo.insert("Sys_Dir", {{"iDirCode", 2}, {"sDirName", "in"}, {"sPath", in.path()}, {"sClientPath", "x"},
                            {"sProcSvr", "ANY"}});
    repo.addTemplate("OLE DB", repo.backend.connectString());
    // Each case gives the stored type and separator, whether the open should succeed, and a
    // fragment the built connection string must contain even when it fails.
    struct Case {
        const char *type, *separator;
        bool opens;
        const char *inString;
    } cases[] = {{"Delimited", ";", true, "FMT=Delimited(;)\""},
                 {"Delimited", "tab", true, "text;HDR=Yes\""},
                 {"Fixed-Length", "", true, "text;HDR=Yes\""},
                 {"Microsoft Access", "", false, "Data Source=" },
                 {"Plug-in", "", true, "QSQLITE"}};
    for (const Case &c : cases) {
        repo.exec(QString("update IMP_SRC set sDBType='%1', sSrcFieldSep='%2', sSrcFieldHdr='Yes', iSrcDirCode=2, "
                          "sDBSchema='db.mdb'").arg(c.type, c.separator));
        // The update goes straight to the repository, so the tables are opened again before the
        // connection is built from the changed row.
        dm.Open_tables(1, 1);
        EXPECT_EQ(dm.Set_Src_DB(100, 1, QString()), c.opens) << c.type;
        EXPECT_TRUE(dm.sSrcConn_Str.contains(c.inString)) << dm.sSrcConn_Str.toStdString();
        // MaxScanRows is allowed only with the semicolon separator; the check does not demand it
        // there, it just forbids it in the other cases.
        EXPECT_FALSE(dm.sSrcConn_Str.contains("MaxScanRows") && QString(c.separator) != ";");
        if (QString(c.type) == "Microsoft Access")
            EXPECT_EQ(dm.sSrcSchm, AddTrailingBackslash(in.path()) + "db.mdb");
    }
    // Of the five cases only Microsoft Access fails to open, so the successful ones must have
    // logged nothing.
    EXPECT_EQ(repo.rows("select sMsg from Sys_Log").size(), 1);
    EXPECT_TRUE(repo.rows("select sMsg from Sys_Log").first().startsWith("Source DB: No database driver"));
}

TEST_F(DataModuleTest, DestinationFlags)
{
    repo.addTemplate("OLE DB", repo.backend.connectString());
    // The flags are expected even when the open fails, as in the second case. The stored text is
    // case-sensitive: "No" turns transaction control off, while "no" leaves it on.
    struct Case {
        const char *conn, *trans, *stop;
        bool params, transControl, stopOnError, opens;
    } cases[] = {{"", "no", "No", true, true, false, true},
                 {"Provider=IBMDA400;Data Source=as400", "No", "Yes", false, false, true, false}};
    for (const Case &c : cases) {
        repo.exec(QString("update IMP_DEST set sTransControl='%1', sStopDBErr='%2'").arg(c.trans, c.stop));
        SqlStatement u(dm.Main());
        u.setSql("update IMP_DEST set sDBConnStr=:c");
        // An empty conn in the table stands for the repository's own connection string, the one
        // case that can really open.
        u.setValue(u"c", *c.conn ? QString(c.conn) : repo.backend.connectString());
        u.exec();
        dm.Open_tables(1, 1);
        EXPECT_EQ(dm.Set_Dest_DB(100, 1), c.opens) << c.conn;
        EXPECT_EQ(dm.bUseSQLParams, c.params);
        EXPECT_EQ(dm.bTransactionControl, c.transControl);
        EXPECT_EQ(dm.bStopOnDBError, c.stopOnError);
    }
}

TEST_F(DataModuleTest, BulkLoaderNeverFallsBackOnTheDestination)
{
    repo.addTemplate("OLE DB", repo.backend.connectString());
    dm.Open_tables(1, 1);
    // The destination is opened first, so that a usable connection exists which the bulk loader
    // could wrongly fall back on.
    ASSERT_TRUE(dm.Set_Dest_DB(100, 1));
    EXPECT_FALSE(dm.Set_DestBulkLoader_DB(100, 8));
    EXPECT_EQ(repo.rows("select sMsg from Sys_Log"), QStringList{"Bulk Loader DB not found"});
    repo.insert("Imp_BulkDB", {{"iBulkDBCode", 8}, {"sName", "b"}, {"sCreatedBy", "T"}, {"sLastEditedBy", "T"}, {"sDBType", "SQL Server WA"}});
    EXPECT_FALSE(dm.Set_DestBulkLoader_DB(100, 8));
    // The colon sorts after the space in "Bulk Loader DB not found", so this newer message is also
    // the last one in text order.
    EXPECT_TRUE(log().last().endsWith("Bulk Loader DB: No connection string for the bulk loader database type SQL Server WA"))
        << log().join(";").toStdString();
    const QString file = repo.backend.tempFile("bulk.db");
    const QString other = "Provider=QSQLITE;Data Source=" + file;
    repo.exec("update Imp_BulkDB set sDBType='OLE DB', sDBConnStr='" + other + "', sDBPassword='~~^pw'");
    // A file that is not there is an error, not a new empty database to load into.
    const qsizetype logged = log().size();
    EXPECT_FALSE(dm.Set_DestBulkLoader_DB(100, 8));
    EXPECT_FALSE(QFileInfo::exists(file));
    // The two matches are the missing connection string and the missing file; "Bulk Loader DB not
    // found" has no colon and is not counted.
    EXPECT_EQ(log().filter("Bulk Loader DB: ").size(), 2) << log().join(";").toStdString();
    EXPECT_EQ(log().size(), logged + 1);
    // Creating a table puts the file on disk, so the same settings that just failed can now open.
    vx::DbConnection::openSqliteFile(file)->exec("create table t (x integer)");
    EXPECT_TRUE(dm.Set_DestBulkLoader_DB(100, 8));
    EXPECT_EQ(dm.sDestPwd, "pw");
    dm.DestinationBulk().exec("create table b (x integer)");
    // The template was given the repository's own connection string, so finding table b here would
    // mean the load had gone to the destination.
    EXPECT_FALSE(dm.TableExist("b"));  // not the repository
}

TEST_F(DataModuleTest, ExplorationCountersAreDrawnAtomically)
{
    const QString file = repo.backend.tempFile("pathmere.db");
    {
        auto c = DbConnection::openSqliteFile(file);
        c->exec("create table Pth_sequences (SEQUENCE_NAME varchar(50), sequence_id integer)");
        c->exec("insert into Pth_sequences values ('PID', 0)");
    }
    repo.insert("Imp_Security", {{"iDBType", 6}, {"sDBSchema", file}, {"sRegType", "PTH"}});
    // One vector per thread, so the threads share no container and need no lock; they compete only
    // for the counter in the database file.
    std::vector<double> drawn[2];
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            Tdm_Main own(6, repo.backend.connectString());
            // A thread that cannot connect leaves its vector empty, which shows up later as fewer
            // than 80 distinct values.
            if (!own.OpenPathmereConnection(1))
                return;
            for (int n = 0; n < 40; ++n)
                drawn[i].push_back(own.dbPathmere_get_sequence("PID"));
        });
    for (auto &t : threads)
        t.join();
    std::set<double> all(drawn[0].begin(), drawn[0].end());
    all.insert(drawn[1].begin(), drawn[1].end());
    // The set drops duplicates, so two threads drawing 40 each give 80 members only if no number
    // was handed out twice. With the counter starting at 0, a highest value of 80 also shows that
    // none was skipped.
    EXPECT_EQ(all.size(), 80u);
    EXPECT_EQ(*all.rbegin(), 80);
    ASSERT_TRUE(dm.OpenPathmereConnection(1));
    EXPECT_EQ(dm.dbPathmere_Get_Current_Sequence("PID"), 80);
    EXPECT_EQ(dm.dbPathmere_get_sequence("NONE"), 0);
    // A name is a bound value, never statement text.
    EXPECT_EQ(dm.dbPathmere_get_sequence("PID' or '1'='1"), 0);
    // Pasted into the statement, the quoted condition would have matched the PID row and advanced
    // it; an unchanged 80 shows it did not.
    EXPECT_EQ(dm.dbPathmere_Get_Current_Sequence("PID"), 80);
}

TEST_F(DataModuleTest, PasswordsWithSeparatorsAndQuotesOpenTemplateAndRegisteredDatabases)
{
    TempDir root;  // the installation key that seals the registration's password
    // Has to be set before StoredPassword is called below, since the key found under this folder
    // seals the password.
    qputenv("VERANTIX_ROOT", root.path().toUtf8());
    repo.addTemplate("OLE DB", "");
    for (const QString &password : {QString("pa;ss'word"), QString("x\";y'z;\"\"")}) {
        PgRole role(password);
        // ConnValue quotes the password, because a bare semicolon in it would end the value early
        // and cut the connection string short.
        const QString conn = "Provider=QPSQL;Password=" + ConnValue(password) + ";User ID=" + role.name()
            + ";Data Source=" + PgRole::server() + ";Initial Catalog=" + PgRole::database();
        for (const char *table : {"IMP_SRC", "IMP_DEST"}) {
            SqlStatement u(dm.Main());
            u.setSql(QString("update %1 set sDBType='OLE DB', sDBConnStr=:c").arg(table));
            u.setValue(u"c", conn);
            u.exec();
        }
        // Leaves the row for the current role as the only registration, so the previous password's
        // row cannot be picked up.
        repo.exec("delete from Imp_Security");
        repo.insert("Imp_Security", {{"iDBType", 5}, {"sDBServer", PgRole::server()}, {"sDBSchema", PgRole::database()},
                                     {"sDBUserName", role.name()}, {"sRegType", "PTH"},
                                     {"sDBPassword", StoredPassword(dm.Main().dialect(), password, TStoredPasswordKey::Password)}});
        dm.Open_tables(1, 1);
        ASSERT_TRUE(dm.Set_Src_DB(100, 1, QString())) << log().join(";").toStdString();
        ASSERT_TRUE(dm.Set_Dest_DB(100, 1)) << log().join(";").toStdString();
        ASSERT_TRUE(dm.OpenPathmereConnection(1)) << log().join(";").toStdString();
        for (DbConnection *db : {&dm.Source(), &dm.Destination(), &dm.Pathmere()}) {
            SqlStatement q(*db);
            // Asking the server who is logged in proves that each of the three connections used
            // the new role and not some other account.
            q.setSql("select current_user");
            q.exec();
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString(), role.name());
        }
    }
    qunsetenv("VERANTIX_ROOT");
}

// Covers three stored forms: text marked with "~~^" is returned without the mark, bytes are
// decrypted with the password key, and a null value gives an empty password.
TEST(ServerConnections, StoredPasswords)
{
    EXPECT_EQ(ReadStoredPassword(QString("~~^plain"), TStoredPasswordKey::Password), "plain");
    const QByteArray scrambled = EncryptStr("secret", GetScrambleKeys().passwordKey);
    EXPECT_EQ(ReadStoredPassword(QVariant(scrambled), TStoredPasswordKey::Password), "secret");
    EXPECT_EQ(ReadStoredPassword(QVariant(), TStoredPasswordKey::Password), "");
}

} // namespace
