// Several processing servers and the job manager on one PostgreSQL repository, as separate
// processes configured the way an installation configures them: many small jobs spread over
// four servers; a server killed (SIGKILL) or stopped (SIGTERM) in the middle of a batch of a
// large job and restarted, after which the job must complete with exactly the source's rows
// (the killed server's job unlocked by hand, the stopped one's taken up by the restart itself);
// and a server killed before it starts the jobs given to it, which the other server then runs.
//
// Every wait below waits for the programs' work, not for a time: the deadlines only keep a
// broken run finite.
#include "QueryRows.h"
#include "ServerInstallation.h"
#include "TestSupport.h"
#include "TestServers.h"
#include "common/ucSysConfig.h"
#include "common/vxSqlStatement.h"
#include "setup/ucRegistration.h"
#include "setup/ucRepositoryCreator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>

using namespace vx;

namespace {

class ServerFarm : public ::testing::Test {
protected:
    void SetUp() override
    {
        pg = vxtest::pgServer();
        database = QString("vxfarm_%1").arg(QCoreApplication::applicationPid());
        server = pg.host + ":" + QString::number(pg.port);
        {
            auto a = admin();
            a->exec("drop database if exists " + database + " with (force)");
            a->exec("create database " + database);
        }
        logDir = root.path() + "/log";
        QDir().mkpath(logDir);
        // As the installer would see it.
        vxtest::WriteServerConfiguration(root.path(), "PollEvery=5\r\nLog_Path=" + logDir.toUtf8() + "\r\n",
                                         {pg.password, database, server, "QPSQL", pg.user, 5});
        db = std::make_unique<DbConnection>(5, connectString());
        setup::TRepositoryCreator(*db).create();
        exec("insert into Sys_ErrorsSet (iErrorSetCode, sErrorSet, iMaxErrors) values (1, 'E2E', 1000000)");
    }
    void TearDown() override
    {
        for (auto &p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(60000);
            }
        }
        db.reset();
        try {
            admin()->exec("drop database if exists " + database + " with (force)");
        } catch (...) {
        }
    }

    std::unique_ptr<DbConnection> admin() const
    {
        return std::make_unique<DbConnection>(5, QString("Data Source=%1;Initial Catalog=%2;User ID=%3;Password=%4")
                                                     .arg(server, pg.database, pg.user, pg.password));
    }
    QString connectString() const
    {
        return QString("Data Source=%1;Initial Catalog=%2;User ID=%3;Password=%4")
            .arg(server, database, pg.user, pg.password);
    }
    // The form templates store for their source and destination.
    QString templateConnection() const
    {
        return QString("Provider=QPSQL;Password=%1;Persist Security Info=True;User ID=%2;Data Source=%3;"
                       "Initial Catalog=%4")
            .arg(pg.password, pg.user, server, database);
    }

    // A machine registered as the installer registers it, ready to take jobs quickly.
    void registerMachine(const QString &name, int threads)
    {
        setup::TRegistration(*db, name).RegisterProcessingServer(true);
        exec(QString("update Sys_Proc_Svr set iThreads = %1, iPollEvery = 5 where sProcSvr = '%2'").arg(threads).arg(name));
        exec(QString("update Sys_Proc_Broker set iPollEvery = 5 where sProcSvr = '%1'").arg(name));
    }

    void exec(const QString &sql) { db->inOwnTransaction([&] { db->exec(sql); }); }
    QVariant scalar(const QString &sql)
    {
        SqlStatement q(*db);
        q.setSql(sql);
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    }
    int count(const QString &from) { return scalar("select count(*) from " + from).toInt(); }
    QStringList rows(const QString &sql) { return vxtest::QueryRows(*db, sql); }
    QStringList errors() { return rows("select sMsg from Sys_Log"); }
    bool waitFor(const std::function<bool()> &done, int seconds = 300) { return vxtest::waitUntil(done, seconds, 100); }
    bool completed(qint64 job) { return count(QString("Sys_Jobs_Jnl where iJobCode=%1 and sStatus='Completed'").arg(job)) == 1; }
    QString status(qint64 job)
    {
        return scalar(QString("select sStatus from Sys_Jobs_Que where iJobCode=%1").arg(job)).toString();
    }

    void insert(const QString &table, const QVariantMap &values)
    {
        QStringList cols, params;
        for (auto it = values.begin(); it != values.end(); ++it) {
            cols << it.key();
            params << ":" + it.key();
        }
        SqlStatement q(*db);
        q.setSql("insert into " + table + " (" + cols.join(',') + ") values (" + params.join(',') + ")");
        for (auto it = values.begin(); it != values.end(); ++it)
            q.setValue(it.key(), it.value());
        q.exec();
    }

    // Template m copies the rows of SRC with M = m into table dst by Insert (ID and NAME mapped).
    void addTemplate(int m, const QString &dst, int commitEvery)
    {
        const QString conn = templateConnection();
        insert("IMP_MAIN", {{"iMainCode", m}, {"iVerNum", 1}, {"sName", "Farm " + QString::number(m)},
                            {"sCreatedBy", "TEST"}, {"iErrorSetCode", 1}, {"sWhatIf", "No"}, {"sRulesTrgOn", "1"},
                            {"sStatus", "Ready"}});
        insert("IMP_SRC", {{"iMainCode", m}, {"iVerNum", 1}, {"sDBType", "OLE DB"}, {"sDBConnStr", conn}});
        insert("IMP_DEST", {{"iMainCode", m}, {"iVerNum", 1}, {"sDBType", "OLE DB"}, {"sDBConnStr", conn},
                            {"sStopDBErr", "Yes"}, {"sTransControl", "Yes"}, {"iCommitEvery", commitEvery}});
        insert("IMP_CFG", {{"iCfgCode", m}, {"iMainCode", m}, {"iVerNum", 1}, {"iCfgSeq", 10},
                           {"sSrcSqlQry", QString("select ID, NAME from SRC where M = %1 order by ID").arg(m)},
                           {"sSrcKey1", "ID"}});
        for (int f = 1; f <= 2; ++f) {
            const QString name = f == 1 ? "ID" : "NAME", type = f == 1 ? "INTEGER" : "STRING";
            insert("IMP_SRC_FLD", {{"iFldCode", m * 10 + f}, {"iCfgCode", m}, {"iMainCode", m}, {"iVerNum", 1},
                                   {"sFldName", name}, {"sFldType", type}, {"iFldPosInFile", f}, {"iVertual", 0}});
            insert("IMP_DEST_FLD", {{"iFldCode", m * 10 + f}, {"iTblCode", m}, {"iCfgCode", m}, {"iMainCode", m},
                                    {"iVerNum", 1}, {"sFldName", name}, {"sFldType", type}, {"sFldMap", name},
                                    {"iFldPosInFile", f}});
        }
        insert("IMP_DEST_TBL", {{"iTblCode", m}, {"iCfgCode", m}, {"iMainCode", m}, {"iVerNum", 1}, {"iTblSeq", 1},
                                {"sTblName", dst}, {"sMethod", "Insert"}, {"sLog", "No"}});
    }
    // Source rows of template m: IDs first .. first + rows - 1.
    void addSourceRows(int m, qint64 first, int rows)
    {
        exec(QString("insert into SRC (M, ID, NAME) select %1, g, 'N' || g from generate_series(%2, %3) g")
                 .arg(m)
                 .arg(first)
                 .arg(first + rows - 1));
    }
    // A job for template m as the web service queues it: no server yet, the manager assigns it.
    void submit(qint64 job, int m)
    {
        insert("Sys_Jobs_Que", {{"iJobCode", job},        {"iMainCode", m},      {"iVerNum", 1},
                                {"sJobType", "Immediate"}, {"sSubmitedBy", "T"}, {"sStatus", "Submitted"},
                                {"iLocked", 0},           {"iJobType", 0},      {"iCallerJobCode", 0},
                                {"iPriority", 5},         {"sRunType", "Once"}, {"iStage", 1},
                                {"iJobRunSeq", 0},        {"sJobsList", QString::number(job)},
                                {"sJobAffinity", QString(32, '0')}, {"sThreadsPriority", "Normal"}});
    }

    QProcess &start(const char *program, const QString &machine)
    {
        processes.push_back(std::make_unique<QProcess>());
        vxtest::startProgram(*processes.back(), program, {"E2E"}, root.path(), machine);
        return *processes.back();
    }
    void stop(QProcess &p) { EXPECT_TRUE(vxtest::stopsOnSigterm(p, 120000)); }

    vxtest::PgServer pg;
    QString database, server, logDir;
    vxtest::TempDir root;
    std::unique_ptr<DbConnection> db;
    std::vector<std::unique_ptr<QProcess>> processes;
};

// A server starts at most one job per poll (5 s at the least), so the 200 jobs take four minutes
// on four servers at the least, and longer where each poll's own work is slow (a loaded machine
// took nine): the deadline leaves room for that within the test's time-out.
TEST_F(ServerFarm, FourServersAndTheManagerRunEveryJobOnce)
{
    constexpr int Jobs = 200, RowsPerJob = 20;
    const QStringList machines{"FARM1", "FARM2", "FARM3", "FARM4"};
    for (const QString &m : machines)
        registerMachine(m, 8);
    exec("create table SRC (M integer, ID bigint, NAME varchar(40))");
    exec("create table DST (ID bigint, NAME varchar(40))"); // no key: a row written twice shows
    db->inOwnTransaction([&] {
        for (int m = 1; m <= Jobs; ++m)
            addTemplate(m, "DST", 10);
    });
    for (int m = 1; m <= Jobs; ++m)
        addSourceRows(m, qint64(m) * 1000, RowsPerJob);
    db->inOwnTransaction([&] {
        for (int m = 1; m <= Jobs; ++m)
            submit(1000 + m, m);
    });

    for (const QString &m : machines)
        start(VX_VERANTIXSVC, m);
    QProcess &manager = start(VX_VERANTIXMGR, machines.first());
    ASSERT_TRUE(waitFor([&] { return count("Sys_Jobs_Jnl where sStatus = 'Completed'") >= Jobs; }, 1200))
        << count("Sys_Jobs_Jnl") << " journaled; queue: "
        << rows("select sStatus, count(*) from Sys_Jobs_Que group by sStatus").join(", ").toStdString() << "\n"
        << errors().join("\n").toStdString();
    stop(manager);
    for (size_t i = 0; i + 1 < processes.size(); ++i)
        stop(*processes[i]);

    EXPECT_EQ(count("Sys_Jobs_Jnl"), Jobs);
    EXPECT_EQ(count("(select iJobCode from Sys_Jobs_Jnl group by iJobCode having count(*) > 1) t"), 0);
    EXPECT_EQ(count("Sys_Jobs_Que"), 0);
    EXPECT_EQ(count("DST"), Jobs * RowsPerJob);
    EXPECT_EQ(scalar("select count(distinct ID) from DST").toInt(), Jobs * RowsPerJob);
    // The work was shared: more than one server took jobs.
    EXPECT_GE(scalar("select count(distinct sProcSvr) from Sys_Jobs_Jnl").toInt(), 2)
        << rows("select sProcSvr, count(*) from Sys_Jobs_Jnl group by sProcSvr").join(", ").toStdString();
    EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
}

// How a processing server is ended in the middle of a batch.
struct Interruption {
    const char *name;
    int signal;
};

void PrintTo(const Interruption &i, std::ostream *os)
{
    *os << i.name;
}

class ServerInterrupted : public ServerFarm, public ::testing::WithParamInterface<Interruption> {};

TEST_P(ServerInterrupted, RestartedAndUnlockedTheJobEndsWithExactlyTheSourceRows)
{
    const int Rows = qEnvironmentVariableIntValue("VX_E2E_LARGE_ROWS") > 0
        ? qEnvironmentVariableIntValue("VX_E2E_LARGE_ROWS")
        : 100000;
    constexpr int CommitEvery = 1000;
    const QString machine = "CRASH1";
    registerMachine(machine, 2);
    exec("create table SRC (M integer, ID bigint, NAME varchar(40))");
    exec("create table DST (ID bigint, NAME varchar(40))"); // no key: a row written twice shows
    addTemplate(1, "DST", CommitEvery);
    addSourceRows(1, 1, Rows);
    submit(501, 1);
    exec("update Sys_Jobs_Que set sProcSvr = '" + machine + "' where iJobCode = 501");
    // The job is held in the middle of its fourth batch, however fast it loads: the insert of
    // one row waits for an advisory lock that the test holds until the server is interrupted.
    const int heldRow = 3 * CommitEvery + CommitEvery / 2;
    ASSERT_LT(heldRow, Rows);
    exec("create function hold_row() returns trigger language plpgsql as "
         "$$ begin perform pg_advisory_xact_lock_shared(4242); return new; end $$");
    exec(QString("create trigger hold_row before insert on DST for each row when (new.ID = %1) "
                 "execute function hold_row()").arg(heldRow));
    auto holder = std::make_unique<DbConnection>(5, connectString());
    holder->exec("select pg_advisory_lock(4242)");

    QProcess &first = start(VX_VERANTIXSVC, machine);
    // A few batches are in; the next one is open and waits.
    ASSERT_TRUE(waitFor([&] {
        return count("pg_locks where locktype = 'advisory' and not granted and "
                     "database = (select oid from pg_database where datname = current_database())") > 0;
    })) << errors().join("\n").toStdString();
    const int before = count("DST");
    ASSERT_GE(before, 3 * CommitEvery);
    ASSERT_LT(before, Rows) << "the job ended before the server could be interrupted";
    ::kill(pid_t(first.processId()), GetParam().signal);
    // A stopped server finishes the open batch first; a killed one is gone before the row goes on.
    if (GetParam().signal != SIGKILL)
        holder.reset();
    ASSERT_TRUE(first.waitForFinished(120000));
    holder.reset();
    const int committed = count("DST");
    EXPECT_EQ(committed % CommitEvery, 0) << "only whole batches stay";
    if (GetParam().signal == SIGKILL)
        EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);
    else
        EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(completed(501));

    // Restarted, a killed server puts the job it lost aside, and a person unlocks it. A stopped
    // server left the job suspended as its own and the server row "Stopped"; the restart takes
    // the job up again by itself. Either way the server resumes it after its last commit.
    if (GetParam().signal != SIGKILL) {
        EXPECT_EQ(rows("select sStatus, iLocked from Sys_Jobs_Que where iJobCode = 501"), QStringList{"Suspended|1"});
        EXPECT_EQ(rows("select sSubmitedBy, iExecuted from Sys_Suspend_Job where iJobCode = 501"),
                  QStringList{"Service Stopped|1"});
        EXPECT_EQ(scalar("select sStatus from Sys_Proc_Svr where sProcSvr = '" + machine + "'").toString(), "Stopped");
    }
    QProcess &second = start(VX_VERANTIXSVC, machine);
    if (GetParam().signal == SIGKILL) {
        ASSERT_TRUE(waitFor([&] {
            return scalar("select iLocked from Sys_Jobs_Que where iJobCode = 501").toInt() == 1 && status(501) == "Error";
        })) << status(501).toStdString();
        exec("update Sys_Jobs_Que set iLocked = 0 where iJobCode = 501");
    }
    ASSERT_TRUE(waitFor([&] { return completed(501); }, 600))
        << status(501).toStdString() << "\n" << errors().join("\n").toStdString();
    stop(second);

    EXPECT_EQ(count("DST"), Rows);
    EXPECT_EQ(scalar("select count(distinct ID) from DST").toInt(), Rows);
    EXPECT_EQ(scalar("select min(ID) from DST").toInt(), 1);
    EXPECT_EQ(scalar("select max(ID) from DST").toInt(), Rows);
    EXPECT_EQ(scalar("select sum(iSourceCnt) from Sys_Jobs_SrcCnt where iJobCode = 501").toLongLong(), Rows);
}

INSTANTIATE_TEST_SUITE_P(Signals, ServerInterrupted,
                         ::testing::Values(Interruption{"Sigkill", SIGKILL}, Interruption{"Sigterm", SIGTERM}),
                         [](const ::testing::TestParamInfo<Interruption> &i) { return std::string(i.param.name); });

// ALPHA is given jobs while it is frozen (SIGSTOP: a machine that hangs) and is then killed
// without having started any. Once its last-poll stamp is three poll intervals old the manager
// takes those jobs back, and BETA runs every job.
TEST_F(ServerFarm, JobsOfAServerKilledBeforeStartingThemGoToTheOther)
{
    constexpr int Jobs = 4, RowsPerJob = 50;
    registerMachine("ALPHA", 4);
    registerMachine("BETA", 4);
    exec("create table SRC (M integer, ID bigint, NAME varchar(40))");
    exec("create table DST (ID bigint, NAME varchar(40))");
    db->inOwnTransaction([&] {
        for (int m = 1; m <= Jobs; ++m)
            addTemplate(m, "DST", 10);
    });
    for (int m = 1; m <= Jobs; ++m)
        addSourceRows(m, qint64(m) * 1000, RowsPerJob);

    QProcess &alpha = start(VX_VERANTIXSVC, "ALPHA");
    start(VX_VERANTIXSVC, "BETA");
    ASSERT_TRUE(waitFor([&] { return count("Sys_Proc_Svr where dtLastPoll is not null and sStatus = 'Idle'") == 2; }))
        << rows("select sProcSvr, sStatus, dtLastPoll from Sys_Proc_Svr").join(", ").toStdString();
    ::kill(pid_t(alpha.processId()), SIGSTOP);
    db->inOwnTransaction([&] {
        for (int m = 1; m <= Jobs; ++m)
            submit(700 + m, m);
    });
    start(VX_VERANTIXMGR, "ALPHA");
    ASSERT_TRUE(waitFor([&] { return count("Sys_Jobs_Que where sProcSvr = 'ALPHA'") > 0; }, 60))
        << rows("select iJobCode, sProcSvr, sStatus from Sys_Jobs_Que").join(", ").toStdString();
    const QStringList givenToAlpha = rows("select iJobCode from Sys_Jobs_Que where sProcSvr = 'ALPHA'");
    ::kill(pid_t(alpha.processId()), SIGKILL);
    ASSERT_TRUE(alpha.waitForFinished(60000));

    ASSERT_TRUE(waitFor([&] { return count("Sys_Jobs_Jnl where sStatus = 'Completed'") >= Jobs; }))
        << rows("select iJobCode, sProcSvr, sStatus, iLocked from Sys_Jobs_Que").join(", ").toStdString() << "\n"
        << errors().join("\n").toStdString();
    EXPECT_EQ(rows("select distinct sProcSvr from Sys_Jobs_Jnl"), QStringList{"BETA"});
    EXPECT_EQ(count("Sys_Jobs_Jnl"), Jobs);
    EXPECT_EQ(count("Sys_Jobs_Que"), 0);
    EXPECT_EQ(count("DST"), Jobs * RowsPerJob);
    EXPECT_EQ(scalar("select count(distinct ID) from DST").toInt(), Jobs * RowsPerJob);
    EXPECT_FALSE(givenToAlpha.isEmpty());
    for (size_t i = 1; i < processes.size(); ++i)
        stop(*processes[i]);
}

} // namespace
